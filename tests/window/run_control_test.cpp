// Run control driven by real ticks, real key events and the real dialogs: a whole evaluation,
// numbered pictures, the pause, keys typed during a computation, a second evaluation after Esc,
// and a failing computation.
#include <gif_lib.h>

#include <QKeyEvent>

#include "app_fixture.h"
#include "kern_graf.h"
#include "number_text.h"

namespace {

class RunControlTest : public AppFixture {
 protected:
  std::string ResultFile() const { return dir_.File("messdaten_2014-04-21res.txt"); }

  // Runs ticks until the current evaluation's computation has run.
  void RunEvaluation() {
    ASSERT_TRUE(TickUntil([] { return Console().inputComplete && RunControl().computationDone &&
                                      !RunControl().aborted; }));
  }
  // Ticks until the key buffer is empty and one more tick has passed.
  void HandleKeys() {
    ASSERT_TRUE(TickUntil([] { return !KeyPressed(); }));
    TickUntil([] { return false; }, 20);
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(RunControlTest, WholeEvaluationWritesResultFileChi2LogAndScreen) {
  RunEvaluation();
  const std::string result = ReadBytes(ResultFile());
  // Echo block first, then the results block, which ends with the reduced chi² and an empty line.
  EXPECT_EQ(result.rfind("Datei mit den csv-Daten: ", 0), 0u);
  const std::size_t results = result.find("\r\n\r\nFit-Ergebnisse:\r\nAnzahl der Zufallsvariationen = 100\r\n");
  ASSERT_NE(results, std::string::npos);
  EXPECT_EQ(result.find("fehlgeschlagen!"), std::string::npos);
  EXPECT_NE(result.find("chi\xB2(reduziert) ="), std::string::npos);
  EXPECT_EQ(result.substr(result.size() - 4), "\r\n\r\n");
  EXPECT_FALSE(::Setup().resultFile.IsOpen());

  const std::string log = ReadBytes(dir_.File("test.txt"));
  ASSERT_EQ(log.size(), 7u + 10u + 2u) << log;
  EXPECT_EQ(log.substr(0, 7), "chi^2\r\n");
  long double chi2 = 0;
  EXPECT_EQ(ParseReal(log.substr(7, 10), chi2), 0);
  EXPECT_GT(chi2, 100);  // about one per point for 400 points

  // The fit found the sample's eclipse.
  const ParameterVector& means = RunControl().results.parameterMeans;
  EXPECT_NEAR(static_cast<double>(means[kT0]), 2.75, 0.01);
  EXPECT_NEAR(static_cast<double>(means[kRp]), 0.0707, 0.01);

  // Report at the top left, continue line in LightRed just above the bottom, the plot's legend.
  const auto pixelIndex = [](int x, int y) { return PixelColourIndex(x, y); };
  bool reportInk = false, continueInk = false;
  for (int y = 0; y < 3 * Kern().lineHeight; ++y)
    for (int x = 0; x < 300; ++x) reportInk |= pixelIndex(x, y) == Colours().Black;
  for (int y = MaxY() - 5 - Kern().lineHeight; y <= MaxY() - 5; ++y)
    for (int x = 0; x < 300; ++x) continueInk |= pixelIndex(x, y) == Colours().LightRed;
  EXPECT_TRUE(reportInk);
  EXPECT_TRUE(continueInk);
  EXPECT_EQ(pixelIndex(425, MaxY() - 150), Colours().LightGreen);
  EXPECT_EQ(pixelIndex(425, MaxY() - 120), Colours().LightRed);
  EXPECT_EQ(Canvas().penWidth, 1);
}

TEST_F(RunControlTest, EachSPressSavesTheNextNumberedPictureOfTheWindow) {
  RunEvaluation();
  for (int i = 0; i < 3; ++i) QTest::keyClick(window_.get(), Qt::Key_S);
  HandleKeys();
  for (const char* name : {"eclipsefit01.gif", "eclipsefit02.gif", "eclipsefit03.gif"})
    EXPECT_TRUE(FileExists(dir_.File(name))) << name;
  EXPECT_FALSE(FileExists(dir_.File("eclipsefit04.gif")));

  int error = 0;
  GifFileType* gif = DGifOpenFileName(dir_.File("eclipsefit02.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 1);
  const SavedImage& image = gif->SavedImages[0];
  ASSERT_EQ(image.ImageDesc.Width, MaxX() + 1);
  ASSERT_EQ(image.ImageDesc.Height, MaxY() + 1);
  int mismatches = 0;
  for (int y = 0; y <= MaxY(); ++y)
    for (int x = 0; x <= MaxX(); ++x) {
      const GifColorType colour = gif->SColorMap->Colors[image.RasterBits[y * (MaxX() + 1) + x]];
      const QRgb shown = SurfaceImage().pixel(x, y);
      if (colour.Red != qRed(shown) || colour.Green != qGreen(shown) || colour.Blue != qBlue(shown))
        ++mismatches;
    }
  DGifCloseFile(gif, &error);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RunControlTest, PauseTakesTheNextKeyAndDiscardsIt) {
  RunEvaluation();
  QTest::keyClick(window_.get(), Qt::Key_P);
  HandleKeys();
  EXPECT_TRUE(RunControl().paused);
  EXPECT_EQ(Kern().runStatusText, "Pausenanfang");
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "eclipsefit: Pausenanfang");
  QTest::keyClick(window_.get(), Qt::Key_S);
  HandleKeys();
  EXPECT_FALSE(RunControl().paused);
  EXPECT_EQ(Kern().runStatusText, " \"p\": Pause, \"Esc\": Abbruch");
  EXPECT_FALSE(FileExists(dir_.File("eclipsefit01.gif")));
  QTest::keyClick(window_.get(), Qt::Key_S);
  HandleKeys();
  EXPECT_TRUE(FileExists(dir_.File("eclipsefit01.gif")));
}

TEST_F(RunControlTest, KeysTypedDuringTheComputationActAfterwardsInOrder) {
  // Esc and "p" typed while the first computation runs: they wait in the event queue.
  int answers = 0;
  answerer_->onEveryAnswer = [&] {
    if (++answers != 14) return;  // the last prompt of the first evaluation
    for (auto [key, text] : {std::pair{Qt::Key_Escape, "\x1b"}, std::pair{Qt::Key_P, "p"}})
      QCoreApplication::postEvent(Grundfenster, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  };
  ASSERT_TRUE(TickUntil([&] { return Count(ReadBytes(ResultFile()), "Fit-Ergebnisse:") == 2 &&
                                     RunControl().paused; }));
  // The "p" started its pause only after the second evaluation's computation.
  EXPECT_TRUE(RunControl().computationDone);
  EXPECT_EQ(Count(ReadBytes(ResultFile()), "Datei mit den csv-Daten: "), 2);
  // The second evaluation offered the first one's answers.
  const std::vector<QString> defaults = InputDefaults();
  ASSERT_EQ(defaults.size(), 24u);
  EXPECT_EQ(std::vector<QString>(defaults.begin(), defaults.begin() + 12),
            std::vector<QString>(defaults.begin() + 12, defaults.end()));
}

TEST_F(RunControlTest, EscStartsASecondEvaluationThatAppendsAndNumberingContinues) {
  RunEvaluation();
  QTest::keyClick(window_.get(), Qt::Key_S);
  HandleKeys();
  answerer_->shown.clear();
  // The second evaluation changes t0 (third prompt).
  const DialogAnswerer::Action enter = [](QWidget& d) { DialogAnswerer::PressEnter(d); };
  answerer_->Script(ShownDialog::kInput, enter);
  answerer_->Script(ShownDialog::kInput, enter);
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("2,76"));
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(TickUntil([&] { return Count(ReadBytes(ResultFile()), "Fit-Ergebnisse:") == 2; }));
  RunEvaluation();
  // The run status after Esc, shown in the caption from the next tick on.
  EXPECT_EQ(Kern().runStatusText, "Abbruch");
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "eclipsefit: Abbruch");
  const std::vector<QString> defaults = InputDefaults();
  ASSERT_EQ(defaults.size(), 12u);
  EXPECT_EQ(defaults[2], "2.75");
  EXPECT_NE(ReadBytes(ResultFile()).find("t0 = 2,76\r\n"), std::string::npos);
  QTest::keyClick(window_.get(), Qt::Key_S);
  HandleKeys();
  EXPECT_TRUE(FileExists(dir_.File("eclipsefit02.gif")));
}

TEST_F(RunControlTest, FailingComputationIsReportedOnceAndEscStillWorks) {
  ReadEvaluationInput();
  ASSERT_TRUE(Console().inputComplete);
  // The chi² log cannot be written: the computation fails at its end.
  ::Setup().chi2LogFileName = dir_.File("fehlt/test.txt");
  ASSERT_TRUE(TickUntil([&] {
    for (const ShownDialog& d : answerer_->shown)
      if (d.kind == ShownDialog::kMessage) return true;
    return false;
  }));
  TickUntil([] { return false; }, 300);
  int boxes = 0;
  for (const ShownDialog& d : answerer_->shown) boxes += d.kind == ShownDialog::kMessage;
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(RunControl().computationDone);
  // The progress count does not stay behind in the caption.
  EXPECT_EQ(Kern().captionStatusText, "");

  ::Setup().chi2LogFileName = "test.txt";
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(TickUntil([&] { return Count(ReadBytes(ResultFile()), "Fit-Ergebnisse:") == 1; }));
  EXPECT_EQ(Count(ReadBytes(ResultFile()), "Datei mit den csv-Daten: "), 2);
}

TEST(PictureFileNameTest, TwoDigitsThenMore) {
  EXPECT_EQ(PictureFileName("fit", 1), "fit01.gif");
  EXPECT_EQ(PictureFileName("fit", 42), "fit42.gif");
  EXPECT_EQ(PictureFileName("fit", 99), "fit99.gif");
  EXPECT_EQ(PictureFileName("fit", 100), "fit100.gif");
}

}  // namespace
