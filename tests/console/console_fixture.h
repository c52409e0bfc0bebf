// A console window and input dialog set up as the program does, and a way to answer the modal
// input dialog from a test while it waits: each showing once it can take input; a showing left
// without an answer fails the test within seconds (see modal_dialog_watch.h).
#pragma once

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eingabe.h"
#include "fenster_graf.h"
#include "kern_graf.h"
#include "modal_dialog_watch.h"

class ConsoleFixture : public testing::Test {
 public:
  // Runs each step in turn on a showing of the input dialog; a step answers the dialog.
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
    // The watch of the running test (its last step answered, or the test ended early) goes with it.
    watch_.reset();
    Grundfenster = nullptr;
    EingabeDialog = nullptr;
    window_.reset();
  }

  static void AnswerDialogsImpl(std::vector<std::function<void(TEingabeDialog&)>> steps) {
    auto remaining = std::make_shared<std::deque<std::function<void(TEingabeDialog&)>>>(
        steps.begin(), steps.end());
    watch_ = std::make_unique<ModalDialogWatch>([remaining](QWidget& dialog) {
      if (&dialog != EingabeDialog || remaining->empty()) return false;
      const auto step = remaining->front();
      remaining->pop_front();
      step(*EingabeDialog);
      return true;
    });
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
  // The watch answering the dialogs of the running test; deleted when the test ends.
  inline static std::unique_ptr<ModalDialogWatch> watch_;
};

inline void ConsoleFixture::AnswerDialogs(std::vector<std::function<void(TEingabeDialog&)>> steps) {
  AnswerDialogsImpl(std::move(steps));
}
