// The window while a campaign runs on a thread of its own: the report heading with a progress line
// and bar, the count in the caption, and keys typed meanwhile waiting until the computation has
// finished, then handled in typing order. The campaign is held at fixed fits until the test has
// seen what it must see there.
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "message_catalogue.h"
#include "kern_graf.h"

namespace {

// The campaign's random numbers, from a twister, with a hold before each fit the test has not yet
// let start: what the test must see while the campaign runs is there however fast or slow the
// machine is. A source other than the twister itself makes the campaign fit one variation after
// another, so that fit k starts with the campaign's draw number 2 n (k - 1) for n points.
class HeldCampaignRandom : public RandomSource {
 public:
  // The one source, never destroyed: a campaign a failed test left running may still draw.
  static HeldCampaignRandom& Instance() {
    static auto* const source = new HeldCampaignRandom;
    return *source;
  }

  void Reset(int pointCount, int startsAllowed) {
    std::lock_guard<std::mutex> lock(mutex_);
    twister_.Seed(2014);
    drawsPerFit_ = 2LL * pointCount;
    draws_ = 0;
    startsAllowed_ = startsAllowed;
  }
  // Lets fits up to `fit` start.
  void AllowUpTo(int fit) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      startsAllowed_ = fit;
    }
    allowed_.notify_all();
  }
  void AllowAll() { AllowUpTo(std::numeric_limits<int>::max()); }

  long double Uniform() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (drawsPerFit_ > 0 && draws_ % drawsPerFit_ == 0) {
      const long long fit = draws_ / drawsPerFit_ + 1;
      // Bounded, so that a test that failed before letting the fit go cannot keep its process.
      allowed_.wait_for(lock, std::chrono::minutes(2), [&] { return fit <= startsAllowed_; });
    }
    ++draws_;
    return twister_.Uniform();
  }

 private:
  HeldCampaignRandom() = default;
  std::mutex mutex_;
  std::condition_variable allowed_;
  MersenneTwisterRandom twister_;
  long long drawsPerFit_ = 0;
  long long draws_ = 0;
  int startsAllowed_ = 0;
};

class CampaignProgressTest : public AppFixture {
 protected:
  // The campaign of the evaluation about to start draws from the held source; fit 1 may start.
  HeldCampaignRandom& HeldCampaign() {
    HeldCampaignRandom& source = HeldCampaignRandom::Instance();
    source.Reset(400, 1);  // the shipped sample's points
    ::Setup().randomOverride = &source;
    return source;
  }
  void TearDown() override {
    HeldCampaignRandom::Instance().AllowAll();
    AppFixture::TearDown();
  }
};

TEST_F(CampaignProgressTest, ProgressAdvancesAndKeysTypedMeanwhileActAfterwardsInOrder) {
  // 200 variations of the 400 shipped points, held before fit 2 until the keys have been typed
  // and seen waiting, and before fit 101 until the bar has been seen half full.
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("200"));
  HeldCampaignRandom& source = HeldCampaign();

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
      // "p", "s", "s" typed during the campaign: handled in this order afterwards they make a
      // pause, end it (discarded) and save one picture; handled in any other order, or during
      // the campaign, they would not.
      if (!typed && RunControl().shownFitsDone >= 1) {
        type(Qt::Key_P, "p");
        type(Qt::Key_S, "s");
        type(Qt::Key_S, "s");
        typed = true;
      }
      if (typed && !keysWaited && Console().keyBuffer == "pss" &&
          caption == "eclipsefit: Fit 1 von 200") {
        keysWaited = true;
        source.AllowUpTo(100);
      }
      if (keysWaited && !barInk && RunControl().shownFitsDone == 100 &&
          caption == "eclipsefit: Fit 100 von 200") {
        barInk = PixelColourIndex(charWidth + 2, 5 * lineHeight + lineHeight / 2) == Colours().Blue;
        source.AllowAll();
      }
    }
    return barInk && RunControl().computationDone && !CampaignRunning() && !KeyPressed();
  }));
  TickUntil([] { return false; }, 50);

  EXPECT_TRUE(keysWaited) << "the keys were not in the buffer while the campaign ran";
  EXPECT_TRUE(FileExists(dir_.File("eclipsefit01.gif")));
  EXPECT_FALSE(FileExists(dir_.File("eclipsefit02.gif")));
  EXPECT_FALSE(RunControl().paused);

  // The count went up fit by fit, in the caption as on the screen.
  ASSERT_GE(captions.size(), 3u);
  EXPECT_EQ(captions[0], "eclipsefit: Fit 0 von 200");
  int previous = -1;
  for (const std::string& caption : captions) {
    const std::string prefix = "eclipsefit: Fit ";
    ASSERT_EQ(caption.rfind(prefix, 0), 0u) << caption;
    const std::size_t von = caption.find(" von 200");
    ASSERT_NE(von, std::string::npos) << caption;
    EXPECT_EQ(von + 8, caption.size()) << caption;
    const int k = std::stoi(caption.substr(prefix.size(), von - prefix.size()));
    EXPECT_GT(k, previous);
    EXPECT_LE(k, 200);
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
  EXPECT_NE(result.find("Anzahl der Zufallsvariationen = 200\r\n"), std::string::npos);
}

TEST_F(CampaignProgressTest, CtrlCEndsTheProgramAtOnceWhileTheCampaignRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Held before its second fit: the campaign is still running when Ctrl+C comes.
        answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("1000"));
        HeldCampaign();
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
