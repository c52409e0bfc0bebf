// The whole program set up in-process as main does, in a temporary directory holding a copy of the
// shipped title text and sample, and a dialog answerer that plays the user: it takes each showing
// of a modal dialog (file dialogs, the input dialog, message boxes) once it can take input,
// records what it showed, and answers it with the next scripted action or, by default, with
// Enter. A dialog that waits without an answer fails the test within seconds, naming it (see
// modal_dialog_watch.h).
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "eingabe.h"
#include "evaluation_setup.h"
#include "fenster_graf.h"
#include "kern_graf.h"
#include "modal_dialog_watch.h"
#include "run_control.h"
#include "test_support.h"

#ifndef ECLIPSEFIT_DATA_DIR
#error "ECLIPSEFIT_DATA_DIR must name the shipped data folder"
#endif

// One dialog as the answerer met it.
struct ShownDialog {
  enum Kind { kOpen, kSave, kInput, kMessage } kind;
  QString title;  // window title, or the prompt of the input dialog
  QString value;  // the offered file name, the default answer, or the message text
};

class DialogAnswerer {
 public:
  // An action answers the dialog it is given; it must close it (or make it close).
  using Action = std::function<void(QWidget& dialog)>;

  explicit DialogAnswerer(std::chrono::milliseconds patience = ModalDialogWatch::kPatience)
      : watch_([this](QWidget& dialog) { return Answer(dialog); }, patience) {}

  // The next dialogs of a kind get these actions, in order; then Enter again. An empty action
  // leaves its dialog without an answer.
  void Script(ShownDialog::Kind kind, Action action) { scripts_[kind].push_back(std::move(action)); }

  static Action TypeAndEnter(const QString& text) {
    return [text](QWidget& dialog) {
      auto* edit = static_cast<TEingabeDialog&>(dialog).Edit;
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
    };
  }
  static Action ChooseFile(const QString& path) {
    return [path](QWidget& dialog) {
      // Typed into the dialog's file name box, as a user would.
      auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      // Without its completer: its popup could open before Return arrives and take it.
      edit->setCompleter(nullptr);
      // Typed with the box focused: only then does the dialog drop the files still selected in
      // its list for the typed name.
      edit->setFocus(Qt::OtherFocusReason);
      if (!edit->hasFocus()) ModalDialogWatch::Fail(dialog, "its file name box cannot take the focus");
      edit->setText(path);
      QTest::keyClick(edit, Qt::Key_Return);
      // The program reads the name box once the dialog has closed.
      const std::string typed = "did not take \"" + path.toStdString() + "\": ";
      if (dialog.isVisible()) ModalDialogWatch::Fail(dialog, typed + "it is still open");
      if (edit->text() != path)
        ModalDialogWatch::Fail(dialog, typed + "its name box holds \"" + edit->text().toStdString() + "\"");
    };
  }
  static void PressEnter(QWidget& dialog) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, Qt::Key_Return);
  }

  std::vector<ShownDialog> shown;
  std::function<void()> onEveryAnswer;  // runs after each answer

 private:
  // False for a dialog of a kind the answerer does not know.
  bool Answer(QWidget& modal) {
    ShownDialog::Kind kind;
    QString title, value;
    if (auto* files = qobject_cast<QFileDialog*>(&modal)) {
      kind = files->acceptMode() == QFileDialog::AcceptOpen ? ShownDialog::kOpen : ShownDialog::kSave;
      title = files->windowTitle();
      const QStringList selected = files->selectedFiles();
      value = selected.isEmpty() ? QString() : selected.front();
    } else if (auto* input = qobject_cast<TEingabeDialog*>(&modal)) {
      kind = ShownDialog::kInput;
      title = input->Label1->text();
      value = input->Edit->text();
    } else if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
      kind = ShownDialog::kMessage;
      title = box->windowTitle();
      value = box->text();
    } else {
      return false;
    }
    auto& queue = scripts_[kind];
    if (!queue.empty() && !queue.front()) return false;
    shown.push_back({kind, title, value});
    Action action = [kind](QWidget& d) {
      if (kind == ShownDialog::kMessage) static_cast<QMessageBox&>(d).accept();
      else PressEnter(d);
    };
    if (!queue.empty()) {
      action = queue.front();
      queue.pop_front();
    }
    action(modal);
    if (onEveryAnswer) onEveryAnswer();
    return true;
  }

  std::map<ShownDialog::Kind, std::deque<Action>> scripts_;
  ModalDialogWatch watch_;  // last: it calls Answer, which uses the members above
};

class AppFixture : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"eclipsefit.txt", "messdaten_2014-04-21.csv"})
      std::filesystem::copy_file(std::filesystem::path(ECLIPSEFIT_DATA_DIR) / name, dir_.File(name));
    executable_ = dir_.File("eclipsefit.exe");
    StartKernel(executable_);
    StartConsole(executable_);
    ::Setup() = EvaluationSetupState{};
    RunControl().aborted = RunControl().paused = RunControl().computationDone = false;
    RunControl().inputRunning = false;
    window_ = std::make_unique<TGrundfenster>();
    window_->Timer->stop();
    dialog_ = new TEingabeDialog(window_.get());
    StartGraphics(false, false, "Courier", 10, 0);
    Console().programBodyHook = ReadEvaluationInput;
    Console().tickHook = RunControlTick;
    window_->show();
    window_->activateWindow();
    QApplication::processEvents();
    answerer_ = std::make_unique<DialogAnswerer>();
  }

  void TearDown() override {
    answerer_.reset();
    ::Setup().measurementFileDialog = nullptr;  // owned by the window
    ::Setup().resultFileDialog = nullptr;
    ::Setup().resultFile.Close();
    Grundfenster = nullptr;
    EingabeDialog = nullptr;
    window_.reset();
  }

  // Runs ticks until the condition holds (or the time is up).
  bool TickUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    window_->Timer->start();
    const bool reached = QTest::qWaitFor(condition, milliseconds);
    window_->Timer->stop();
    return reached;
  }

  std::vector<QString> InputDefaults() const {
    std::vector<QString> values;
    for (const ShownDialog& d : answerer_->shown)
      if (d.kind == ShownDialog::kInput) values.push_back(d.value);
    return values;
  }

  TemporaryDirectory dir_;
  std::string executable_;
  std::unique_ptr<TGrundfenster> window_;
  TEingabeDialog* dialog_ = nullptr;
  std::unique_ptr<DialogAnswerer> answerer_;
};
