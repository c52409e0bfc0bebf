// Title screen: the word list, the wrapping rule, and what is drawn.
#include "app_fixture.h"
#include "title_screen.h"

namespace {

std::vector<std::string> Texts(const std::vector<WrappedLine>& lines) {
  std::vector<std::string> texts;
  for (const WrappedLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(TitleWordListTest, EveryBlankSplitsAndTheLastPieceIsAlwaysAWord) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(TitleWordList({"a b", "c d"}), (Words{"a", "b", "c", "d"}));
  EXPECT_EQ(TitleWordList({"a  b"}), (Words{"a", "", "b"}));
  EXPECT_EQ(TitleWordList({"a", "", "b"}), (Words{"a", "", "b"}));
  EXPECT_EQ(TitleWordList({" a", "b "}), (Words{"", "a", "b", ""}));
  EXPECT_EQ(TitleWordList({"a\tb"}), (Words{"a\tb"}));
  EXPECT_EQ(TitleWordList({}), Words{});
  const std::vector<std::string> many(600, "x y");
  EXPECT_EQ(TitleWordList(many).size(), kMaxTitleWords);
}

TEST(TitleWrapTest, LinesJoinInsideParagraphsAndBreakAtEmptyWords) {
  // Line ends inside a paragraph become blanks.
  std::vector<WrappedLine> lines = WrapTitleWords(TitleWordList({"a b", "c d"}), 80);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "a b c d");
  // An empty line ends the paragraph, with a blank after its last word, two line heights down.
  lines = WrapTitleWords(TitleWordList({"eins zwei", "", "drei"}), 80);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "eins zwei ");
  EXPECT_EQ(lines[0].advance, 2);
  EXPECT_EQ(lines[1].text, "drei");
  EXPECT_EQ(lines[1].advance, 1);
  // Two blanks between words end a paragraph as well.
  EXPECT_EQ(Texts(WrapTitleWords(TitleWordList({"eins  zwei"}), 80)),
            (std::vector<std::string>{"eins ", "zwei"}));
  // A single word is drawn; no words draw nothing.
  EXPECT_EQ(Texts(WrapTitleWords({"allein"}, 80)), (std::vector<std::string>{"allein"}));
  EXPECT_TRUE(WrapTitleWords({}, 80).empty());
}

TEST(TitleWrapTest, JoinedLinesStayBelowTheCharactersPerLine) {
  std::vector<std::string> body;
  for (int i = 0; i < 40; ++i) body.push_back("wort" + std::to_string(i) + " ab cde fghij klmnopq rs");
  const std::vector<std::string> words = TitleWordList(body);
  const std::vector<WrappedLine> lines = WrapTitleWords(words, 80);
  std::string rejoined;
  for (const WrappedLine& line : lines) {
    EXPECT_LT(line.text.size(), 80u) << line.text;
    EXPECT_EQ(line.advance, 1);
    rejoined += (rejoined.empty() ? "" : " ") + line.text;
  }
  std::string all;
  for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
  EXPECT_EQ(rejoined, all);  // no word lost, none repeated
  // A last word that does not fit starts a line of its own and is drawn.
  EXPECT_EQ(Texts(WrapTitleWords({"aaaa", "bbbb", "cccc"}, 10)),
            (std::vector<std::string>{"aaaa bbbb", "cccc"}));
  // Characters count, not bytes: "Größe über" has 10 characters in 12 bytes.
  EXPECT_EQ(Texts(WrapTitleWords({"Größe", "über"}, 11)), (std::vector<std::string>{"Größe über"}));
  EXPECT_EQ(Texts(WrapTitleWords({"Größe", "über"}, 10)),
            (std::vector<std::string>{"Größe", "über"}));
  // A word longer than a line stands alone.
  EXPECT_EQ(Texts(WrapTitleWords({"a", "langeswort", "b"}, 5)),
            (std::vector<std::string>{"a", "langeswort", "b"}));
}

class TitleScreenTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    UseImageSurface();
    InitPalette();
    ClearScreen();
  }
  static int InkedRowsBetween(int top, int bottom) {
    int rows = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, MaxY()); ++y)
      for (int x = 0; x <= MaxX(); ++x)
        if (SurfaceImage().pixel(x, y) != qRgb(255, 255, 255)) {
          ++rows;
          break;
        }
    return rows;
  }
};

TEST_F(TitleScreenTest, MissingFileDrawsNothing) {
  ShowTitleScreen(dir_.File("fehlt.txt"), "Courier", "19.5.2014", Colours().Black);
  EXPECT_EQ(InkedRowsBetween(0, MaxY()), 0);
}

TEST_F(TitleScreenTest, TitleVersionAndBodyAreDrawn) {
  const std::string file = dir_.File("titel.txt");
  WriteBytes(file, "Titel\r\nUntertitel\r\nwird nicht gezeigt\r\nRumpf\r\n");
  ShowTitleScreen(file, "Courier", "19.5.2014", Colours().Black);
  SelectFont("Courier", 16, 1);
  const int big = Kern().lineHeight;
  SelectFont("Courier", 12, 0);
  const int small = Kern().lineHeight;
  const int titleBottom = big + 10, subtitleBottom = titleBottom + big;
  const int versionBottom = subtitleBottom + small, bodyBottom = versionBottom + 2 * small;
  EXPECT_GT(InkedRowsBetween(titleBottom - big, titleBottom), 0);
  EXPECT_GT(InkedRowsBetween(subtitleBottom - big + 1, subtitleBottom), 0);
  EXPECT_GT(InkedRowsBetween(versionBottom - small + 1, versionBottom), 0);
  EXPECT_GT(InkedRowsBetween(bodyBottom - small + 1, bodyBottom), 0);
  EXPECT_EQ(InkedRowsBetween(bodyBottom + 1, MaxY()), 0);
  // The body starts at the left edge; the title is centred.
  int leftmostBody = MaxX();
  for (int y = bodyBottom - small + 1; y <= bodyBottom; ++y)
    for (int x = 0; x < leftmostBody; ++x)
      if (SurfaceImage().pixel(x, y) != qRgb(255, 255, 255)) leftmostBody = x;
  EXPECT_LT(leftmostBody, 4);
  EXPECT_EQ(Kern().horizontalJustify, 0);
  EXPECT_EQ(Kern().verticalJustify, 0);

  // Which lines show where: the screen equals one drawn by hand with the title and subtitle
  // centred, the version below them and the body from line 4 at the left edge. Line 3 is not shown.
  const QImage shown = SurfaceImage().copy();
  ClearScreen();
  SelectFont("Courier", 16, 1);
  SetTextJustify(1, 0);
  OutTextAt(MaxX() / 2, titleBottom, "Titel", Colours().Black);
  OutTextAt(MaxX() / 2, subtitleBottom, "Untertitel", Colours().Black);
  SelectFont("Courier", 12, 0);
  OutTextAt(MaxX() / 2, versionBottom, "(Version: 19.5.2014)", Colours().Black);
  SetTextJustify(0, 0);
  OutTextAt(0, bodyBottom, "Rumpf", Colours().Black);
  EXPECT_TRUE(shown == SurfaceImage()) << "the title screen differs from the lines drawn by hand";
}

// A title file that cannot be read as text (here: a line beyond the bound) raises nothing, which
// would come back on every tick: its problem stands where the title would, and no subtitle follows.
TEST_F(TitleScreenTest, AnUnreadableTitleFileShowsItsProblemAsTheTitle) {
  const std::string file = dir_.File("titel.txt");
  WriteBytes(file, "Titel\r\n" + std::string(5000, 'x') + "\r\nRumpf\r\n");
  EXPECT_NO_THROW(ShowTitleScreen(file, "Courier", "19.5.2014", Colours().Black));
  SelectFont("Courier", 16, 1);
  const int big = Kern().lineHeight;
  const int titleBottom = big + 10, subtitleBottom = titleBottom + big;
  EXPECT_GT(InkedRowsBetween(titleBottom - big, titleBottom), 0);
  EXPECT_EQ(InkedRowsBetween(titleBottom + 1, subtitleBottom), 0);
}

}  // namespace
