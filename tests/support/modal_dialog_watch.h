// Answers the modal dialogs that the code under test opens, as a user would: each showing of a
// dialog once, and only when it can take input, that is when it is the active window and has a
// focused widget. Answered any earlier, on a busy machine an answer can go astray: a file dialog
// not yet focused keeps an older selection in its file name box and hands that to the program.
//
// A showing that stays open for the patience time (it never became ready for input, no answer was
// given for it, or it stayed open after its answer) fails the test with a message naming the
// dialog, and the test process ends at once with status 1. Closing the dialog instead would not
// end the test: the program's own dialogs end the program with status 0 when they are rejected,
// and a file dialog that is accepted wrongly is shown again.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

class ModalDialogWatch : public QObject {
 public:
  // Answers the dialog, which is ready for input; false when it has no answer for it.
  using Answer = std::function<bool(QWidget& dialog)>;
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kPatience{10000};

  explicit ModalDialogWatch(Answer answer, std::chrono::milliseconds patience = kPatience)
      : answer_(std::move(answer)), patience_(patience) {
    qApp->installEventFilter(this);
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }
  ~ModalDialogWatch() override { qApp->removeEventFilter(this); }
  ModalDialogWatch(const ModalDialogWatch&) = delete;
  ModalDialogWatch& operator=(const ModalDialogWatch&) = delete;

  // What happens when a dialog has waited too long, after the failure has been recorded: by
  // default the process ends with status 1.
  std::function<void(QWidget& dialog)> onTimeout = [](QWidget&) { EndTest(); };

  // The dialog's class, window title and the first text it shows, for messages.
  static std::string Describe(const QWidget& dialog) {
    std::string text = std::string(dialog.metaObject()->className()) + " \"" +
                       dialog.windowTitle().toStdString() + "\"";
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) {
        text += " showing \"" + label->text().toStdString() + "\"";
        break;
      }
    }
    return text;
  }

  // Records a failure about the dialog and ends the test process with status 1: for an answer
  // that sees it went astray, after which the program would go on with something else.
  static void Fail(const QWidget& dialog, const std::string& problem) {
    Record("Modal dialog " + Describe(dialog) + ": " + problem);
    EndTest();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->isWidgetType() &&
        static_cast<QWidget*>(object)->isWindow())
      ++showings_[object];
    return false;
  }

 private:
  static void Record(const std::string& message) {
    ADD_FAILURE() << message;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
  }
  static void EndTest() {
    std::fflush(nullptr);
    std::_Exit(1);
  }

  static bool ReadyForInput(const QWidget& dialog) {
    return dialog.isVisible() && dialog.isActiveWindow() && dialog.focusWidget() != nullptr;
  }

  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      waiting_ = Waiting{};
      return;
    }
    const int number = showings_[modal];
    if (modal != waiting_.dialog || number != waiting_.number)
      waiting_ = Waiting{modal, number, Clock::now()};
    const auto answered = answered_.find(modal);
    const bool done = answered != answered_.end() && answered->second == number;
    if (!done && ReadyForInput(*modal)) {
      // Marked first: an answer may run the event loop (a dialog it opens), and with it this poll.
      answered_[modal] = number;
      if (answer_(*modal)) return;
      answered_.erase(modal);
      waiting_.triedToAnswer = true;
    }
    if (Clock::now() - waiting_.since < patience_) return;
    const char* why = done                    ? "stayed open after its answer"
                      : waiting_.triedToAnswer ? "got no answer"
                                               : "never became ready for input (the active "
                                                 "window with a focused widget)";
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - waiting_.since).count();
    Record("Modal dialog " + Describe(*modal) + " waited " + std::to_string(seconds) + " s and " +
           why);
    waiting_.since = Clock::now();  // once more only after another patience time
    onTimeout(*modal);
  }

  // The showing of the active modal dialog being watched.
  struct Waiting {
    QPointer<QWidget> dialog;
    int number = -1;
    Clock::time_point since{};
    bool triedToAnswer = false;
  };

  Answer answer_;
  std::chrono::milliseconds patience_;
  QTimer timer_;
  std::map<QObject*, int> showings_;  // Show events seen per window
  std::map<QObject*, int> answered_;  // the showing of each dialog answered last
  Waiting waiting_;
};
