// The window while a campaign runs on its own threads: the report heading with a progress line
// and bar, the count in the caption, and keys typed meanwhile waiting until the computation has
// finished, then handled in typing order.
#include <QKeyEvent>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kern_graf.h"

namespace {

class CampaignProgressTest : public AppFixture {};

TEST_F(CampaignProgressTest, ProgressAdvancesAndKeysTypedMeanwhileActAfterwardsInOrder) {
  // 1000 variations of the 400 shipped points: long enough to watch.
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("1000"));

  std::vector<std::string> captions;
  std::vector<int> shown;
  bool headingInk = false, barInk = false, typed = false, keysWaited = false;
  const auto type = [](Qt::Key key, const char* text) {
    QCoreApplication::postEvent(Grundfenster, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  };
  ASSERT_TRUE(TickUntil([&] {
    if (CampaignRunning()) {
      // The caption follows on the next tick (the window refreshes it before the tick hook).
      const std::string caption = window_->windowTitle().toStdString();
      if (caption != "eclipsefit" && (captions.empty() || captions.back() != caption))
        captions.push_back(caption);
      shown.push_back(RunControl().shownFitsDone);
      const int lineHeight = Kern().lineHeight, charWidth = Kern().charWidth;
      for (int y = lineHeight; y < 3 * lineHeight && !headingInk; ++y)
        for (int x = 0; x < 300; ++x) headingInk |= PixelColourIndex(x, y) == Colours().Black;
      if (RunControl().shownFitsDone >= 100)
        barInk |= PixelColourIndex(charWidth + 2, 5 * lineHeight + lineHeight / 2) == Colours().Blue;
      // "p", "s", "s" typed during the campaign: handled in this order afterwards they make a
      // pause, end it (discarded) and save one picture; handled in any other order, or during
      // the campaign, they would not.
      if (!typed && RunControl().shownFitsDone >= 1) {
        type(Qt::Key_P, "p");
        type(Qt::Key_S, "s");
        type(Qt::Key_S, "s");
        typed = true;
      }
      if (typed && Console().keyBuffer == "pss") keysWaited = true;
    }
    return typed && RunControl().computationDone && !CampaignRunning() && !KeyPressed();
  }));
  TickUntil([] { return false; }, 50);

  EXPECT_TRUE(keysWaited) << "the keys were not in the buffer while the campaign ran";
  EXPECT_TRUE(FileExists(dir_.File("eclipsefit01.gif")));
  EXPECT_FALSE(FileExists(dir_.File("eclipsefit02.gif")));
  EXPECT_FALSE(RunControl().paused);

  // The count went up fit by fit, in the caption as on the screen.
  ASSERT_GE(captions.size(), 3u);
  int previous = -1;
  for (const std::string& caption : captions) {
    const std::string prefix = "eclipsefit: Fit ";
    ASSERT_EQ(caption.rfind(prefix, 0), 0u) << caption;
    const std::size_t von = caption.find(" von 1000");
    ASSERT_NE(von, std::string::npos) << caption;
    EXPECT_EQ(von + 9, caption.size()) << caption;
    const int k = std::stoi(caption.substr(prefix.size(), von - prefix.size()));
    EXPECT_GT(k, previous);
    EXPECT_LE(k, 1000);
    previous = k;
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(headingInk);
  EXPECT_TRUE(barInk);

  // The report replaced the progress: the caption shows the run status again (the pause has
  // ended), no count, and the result file has the whole evaluation.
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle().toStdString(), "eclipsefit:  \"p\": Pause, \"Esc\": Abbruch");
  const std::string result = ReadBytes(dir_.File("messdaten_2014-04-21res.txt"));
  EXPECT_NE(result.find("Anzahl der Zufallsvariationen = 1000\r\n"), std::string::npos);
}

TEST_F(CampaignProgressTest, CtrlCEndsTheProgramAtOnceWhileTheCampaignRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("1000"));
  EXPECT_EXIT(
      {
        if (!TickUntil([] { return CampaignRunning() && RunControl().shownFitsDone >= 1; }))
          std::_Exit(3);
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
        // Still here: the key did not end the program (4 while the campaign ran, 5 after).
        std::_Exit(CampaignRunning() ? 4 : 5);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ProgressLineTest, CountsFitsOfAll) {
  EXPECT_EQ(ProgressLine(0, 100), "Fit 0 von 100");
  EXPECT_EQ(ProgressLine(37, 1000), "Fit 37 von 1000");
}

}  // namespace
