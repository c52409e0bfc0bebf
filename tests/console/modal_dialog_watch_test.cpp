// The helper that answers modal dialogs in the GUI tests: every showing gets one answer, given
// when the dialog can take input; a dialog left waiting ends the test within seconds with a
// message naming it, instead of hanging until the test's time limit.
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "modal_dialog_watch.h"

namespace {

using namespace std::chrono_literals;

TEST(ModalDialogWatch, AnswersEachShowingOnceWhenItCanTakeInput) {
  QDialog dialog;
  dialog.setWindowTitle("Eingabe");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLineEdit(&dialog));
  struct Seen {
    bool active, focused;
  };
  std::vector<Seen> seen;
  const ModalDialogWatch watch([&](QWidget& shown) {
    seen.push_back({shown.isActiveWindow(), shown.focusWidget() != nullptr});
    // Accepted from the event loop: the same dialog is shown again before the watch polls next.
    static_cast<QDialog&>(shown).accept();
    return true;
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.exec(), QDialog::Accepted) << i;
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.focused);
  }
}

// Each dialog below is left open; the test process must end with status 1 and a message naming
// the dialog, within a second and a bit of patience, rather than wait for ever.
TEST(ModalDialogWatch, ADialogLeftWaitingEndsTheTestNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const ModalDialogWatch watch([](QWidget&) { return false; }, 1s);
        QMessageBox box(QMessageBox::Question, "Frage", "Weiter?");
        box.exec();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "Modal dialog QMessageBox \"Frage\" showing \"Weiter\\?\" waited 1 s and got no answer");
  EXPECT_EXIT(
      {
        const ModalDialogWatch watch([](QWidget&) { return true; }, 1s);  // answers, but nothing closes
        QMessageBox box(QMessageBox::Warning, "Hinweis", "Datei fehlt");
        box.exec();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "Modal dialog QMessageBox \"Hinweis\" showing \"Datei fehlt\" waited 1 s and stayed open after "
      "its answer");
}

}  // namespace
