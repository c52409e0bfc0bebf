// A console window and input dialog set up as the program does, and a way to answer the modal
// input dialog from a test while it waits.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eingabe.h"
#include "fenster_graf.h"
#include "kern_graf.h"

class ConsoleFixture : public testing::Test {
 public:
  // Runs each step in turn, each once the input dialog is showing; a step answers the dialog.
  static void AnswerDialogs(std::vector<std::function<void(TEingabeDialog&)>> steps);

 protected:
  void SetUp() override {
    StartKernel("/opt/messung/fit.neu.exe");
    StartConsole("/opt/messung/fit.neu.exe");
    window_ = std::make_unique<TGrundfenster>();
    window_->Timer->stop();  // tests drive ticks themselves
    dialog_ = new TEingabeDialog(window_.get());
    window_->show();
    window_->activateWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    // A poll that outlived its test (its last step answered, or the test ended early) goes with it.
    delete poll_;
    poll_ = nullptr;
    Grundfenster = nullptr;
    EingabeDialog = nullptr;
    window_.reset();
  }

  static void AnswerDialogsImpl(std::vector<std::function<void(TEingabeDialog&)>> steps) {
    auto remaining = std::make_shared<std::vector<std::function<void(TEingabeDialog&)>>>(std::move(steps));
    delete poll_;
    poll_ = new QTimer;
    QTimer* poll = poll_;
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [remaining, poll] {
      if (remaining->empty()) {
        poll->stop();
        return;
      }
      if (EingabeDialog == nullptr || !EingabeDialog->isVisible()) return;
      auto step = remaining->front();
      remaining->erase(remaining->begin());
      step(*EingabeDialog);
    });
    poll->start();
  }

  // A step that types `text` over the selected default (when not empty) and presses Enter.
  static std::function<void(TEingabeDialog&)> Type(const QString& text,
                                                   QStringList* shownDefaults = nullptr) {
    return [text, shownDefaults](TEingabeDialog& d) {
      if (shownDefaults != nullptr) shownDefaults->append(d.Edit->text());
      if (!text.isEmpty()) QTest::keyClicks(d.Edit, text);
      QTest::keyClick(d.Edit, Qt::Key_Return);
    };
  }

  std::unique_ptr<TGrundfenster> window_;
  TEingabeDialog* dialog_ = nullptr;
  // The timer answering the dialogs of the running test; deleted when the test ends.
  inline static QTimer* poll_ = nullptr;
};

inline void ConsoleFixture::AnswerDialogs(std::vector<std::function<void(TEingabeDialog&)>> steps) {
  AnswerDialogsImpl(std::move(steps));
}
