// Tests of the report on the screen: its lines from two line heights down, the block appended to
// the result file, the continue line at the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "evaluation_screen.h"
#include "kern_graf.h"
#include "report_fixture.h"
#include "test_support.h"

namespace {

using report_fixture::Evaluation;
using report_fixture::kFileBytes;

// The kernel as the program has it when the report runs: the image surface, the palette, the
// 12-point Courier font, a cleared screen.
class ReportResultsTest : public testing::Test {
 protected:
  void SetUp() override {
    StartKernel("/opt/messung/fit.exe");
    AttachWindowCanvas(1024, 768, 1024, 768);
    UseImageSurface();
    InitPalette();
    SelectFont("Courier", 12, 0);
    ClearScreen();
  }

  // Rows [top, bottom) of the left half hold a pixel of the colour.
  static bool ColourInRows(int colour, int top, int bottom) {
    for (int y = std::max(top, 0); y < bottom; ++y)
      for (int x = 0; x < 512; ++x)
        if (PixelColourIndex(x, y) == colour) return true;
    return false;
  }
};

TEST_F(ReportResultsTest, WritesScreenAndFileAndClosesIt) {
  const TemporaryDirectory directory;
  WriteBytes("ergebnis.txt", "Echo\r\n");
  TextFileWriter resultFile;
  resultFile.Open("ergebnis.txt", TextFileWriter::Mode::kAppend);
  const Evaluation e;
  const int lineHeight = Kern().lineHeight;
  ASSERT_GT(lineHeight, 0);

  ReportResults(e.inputs, *e.data, *e.results, resultFile);

  EXPECT_FALSE(resultFile.IsOpen());
  EXPECT_EQ(ReadBytes("ergebnis.txt"), "Echo\r\n" + kFileBytes);
  // 22 lines from two line heights down, one line height each.
  EXPECT_EQ(Kern().cursorY, (2 + 22) * lineHeight);
  // The first line stands above y = 2 line heights, in black; nothing above it.
  EXPECT_TRUE(ColourInRows(Colours().Black, lineHeight, 2 * lineHeight));
  EXPECT_FALSE(ColourInRows(Colours().Black, 0, lineHeight / 2));
  // The continue line in light red just above MaxY - 5, and nowhere higher up.
  EXPECT_TRUE(ColourInRows(Colours().LightRed, MaxY() - 5 - lineHeight, MaxY() - 5));
  EXPECT_FALSE(ColourInRows(Colours().LightRed, 0, MaxY() - 5 - 2 * lineHeight));
  EXPECT_FALSE(ColourInRows(Colours().LightRed, MaxY() - 4, MaxY() + 1));
}

TEST(ContinueLine, IsTheKeyHint) {
  EXPECT_EQ(ContinueLine(),
               " weiter mit Tastendruck: \"s\": Abspeichern des Bildes, \"Esc\": erneute Eingabe, "
               "\"Strg-C\": Programmabbruch");
}

}  // namespace
