// Line input: dialog layout, number syntax, prompts that repeat until a number is typed, and
// one-character answers.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "console_fixture.h"
#include "number_text.h"

namespace {

using InputTest = ConsoleFixture;

// Positions and widths in pixels, copied out while the dialog is showing so that they can be
// compared after it has closed.
struct Layout {
  int dialogWidth, editLeft, editWidth, okLeft, escLeft;
};

Layout LayoutOf(const TEingabeDialog& d) {
  return {d.DialogWidth(), d.Edit->x(), d.Edit->width(), d.OKBtn->x(), d.EscBtn->x()};
}

// Shows the dialog with a default and accepts it unchanged; returns the layout it had while shown.
Layout ShowWith(const std::string& prompt, std::string text) {
  // The answer has to be set up before ReadLine(), which does not return until the dialog is
  // answered. The step may write to the local variable by reference because it runs inside that
  // call.
  Layout seen{};
  ConsoleFixture::AnswerDialogs({[&](TEingabeDialog& d) {
    seen = LayoutOf(d);
    QTest::keyClick(d.Edit, Qt::Key_Return);
  }});
  ReadLine(prompt, text);
  return seen;
}

TEST_F(InputTest, DialogWidthFollowsTheDefaultAndTheRememberedEditWidth) {
  // One dialog shown with each default in turn: every row starts from the edit width the row
  // before left (121 from the form at first). E is 15 pixels per character, not per byte.
  const struct {
    const char* why;
    std::string text;
    // The order differs from that of Layout, so the values are compared by name below. The rows
    // build on each other: moving or removing one changes the edit width the next one starts from.
    int dialogWidth, editWidth, editLeft;
  } steps[] = {
      {"4 characters after the form's 121: W 130", "2.75", 344, 150, 97},
      {"30 characters after 150: W 520", std::string(30, 'x'), 590, 450, 70},
      {"1 character after 450: W 45, the dialog returns to 344", "j", 344, 150, 97},
      {"30 umlauts (60 bytes) after 150: W 520", [] {
         std::string umlauts;
         for (int i = 0; i < 30; ++i) umlauts += "ä";
         return umlauts;
       }(), 590, 450, 70},
      {"7 umlauts (14 bytes) after 450: W = 3 E = 315 widens the dialog", "äöüßÄÖÜ", 385, 150, 117},
  };
  // In the rows that widen the dialog its width is W + 70: 520 gives 590 and 315 gives 385. W 130
  // and W 45 leave it at 344. The edit field is centred with integer division: (385 - 150) / 2 =
  // 117.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.why);
    const Layout l = ShowWith("t0 = ", step.text);
    EXPECT_EQ(l.dialogWidth, step.dialogWidth);
    EXPECT_EQ(l.editWidth, step.editWidth);
    EXPECT_EQ(l.editLeft, step.editLeft);
    // The width left over by the buttons (81 and 89) is split into three equal gaps. At 344 the
    // gap is 174 / 3 = 58, which puts the second button at 2 * 58 + 81 = 197.
    EXPECT_EQ(l.okLeft, (step.dialogWidth - 81 - 89) / 3);
    EXPECT_EQ(l.escLeft, 2 * l.okLeft + 81);
  }
}

TEST_F(InputTest, LongPromptWidensTheDialogAndIsCentred) {
  const std::string prompt = "Soll  auch diese variiert werden (j/n)? und noch ein sehr langer Zusatz";
  // The pixel width depends on the installed font, so the expected values are computed from the
  // label's own font instead of being written as constants.
  const int l = QFontMetrics(dialog_->Label1->font()).horizontalAdvance(QString::fromStdString(prompt));
  // The usual dialog width 344 leaves 344 - 70 = 274 for the prompt. A font narrow enough to fit
  // would not test the widening, so the test stops here in that case.
  ASSERT_GT(l, 274);
  std::string text = "j";
  // -1 cannot pass the checks below, so a step that did not run shows up as a failure.
  int labelLeft = -1, labelWidth = -1;
  QString labelText;
  AnswerDialogs({[&](TEingabeDialog& d) {
    labelLeft = d.Label1->x();
    labelWidth = d.Label1->width();
    labelText = d.Label1->text();
    QTest::keyClick(d.Edit, Qt::Key_Return);
  }});
  ReadLine(prompt, text);
  EXPECT_EQ(dialog_->DialogWidth(), l + 70);
  EXPECT_EQ(labelWidth, l);
  // Half of the 70 pixels that the dialog is wider than the prompt.
  EXPECT_EQ(labelLeft, 35);
  EXPECT_EQ(labelText.toStdString(), prompt);
  EXPECT_EQ(text, "j");
}

TEST_F(InputTest, DialogIsCentredOnTheConsoleWindowWithItsCaption) {
  QRect geometry;
  QString caption;
  AnswerDialogs({[&](TEingabeDialog& d) {
    // frameGeometry() includes the window frame, whereas geometry(), used for the console window
    // below, leaves it out.
    geometry = d.frameGeometry();
    caption = d.windowTitle();
    QTest::keyClick(d.Edit, Qt::Key_Return);
  }});
  std::string text = "100";
  ReadLine("Anzahl der zufälligen Variationen: ", text);
  const QRect client = window_->geometry();
  EXPECT_EQ(caption, "Eingabe");
  // Placed by its outer corner, as the window system places windows.
  EXPECT_EQ(geometry.left(), client.left() + (client.width() - dialog_->DialogWidth()) / 2);
  EXPECT_EQ(geometry.top(), client.top() + (client.height() - dialog_->height()) / 2);
}

// Lowest row of `image` holding a dark pixel, -1 if none.
int LowestDarkRow(const QImage& image) {
  // Searches upwards from the bottom, so the first hit is the answer. Pixels of grey 128 or
  // lighter, such as faint antialiased edges, do not count; both images in the test below are
  // measured with this same limit.
  for (int y = image.height() - 1; y >= 0; --y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return y;
  return -1;
}

TEST_F(InputTest, PromptLabelShowsTheDescendersOfItsFont) {
  const QString prompt = QStringLiteral("gjpqy Steigung");
  const QFont font = dialog_->Label1->font();
  const QFontMetrics metrics(font);
  // The prompt drawn freely, its top at row 0 as the label draws it: the descenders' last row.
  QImage free(metrics.horizontalAdvance(prompt) + 10, 3 * metrics.height(), QImage::Format_RGB32);
  // A new QImage has undefined contents, and stray dark pixels would be taken for text.
  free.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&free);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText() takes the baseline as y, so passing the ascent puts the top of the font at row 0.
    painter.drawText(0, metrics.ascent(), prompt);
  }
  const int lowest = LowestDarkRow(free);
  // The form's label is 16 high and shows rows 0 to 15. Ink in row 16 or lower means the label has
  // to grow, which is what this test is about.
  ASSERT_GE(lowest, 16) << "this font has no descenders below the form's label height";

  QImage label;
  QRect labelBox, editBox, okBox, escBox;
  int dialogHeight = 0;
  AnswerDialogs({[&](TEingabeDialog& d) {
    // The grabbed picture starts at the label's own top edge, so its rows can be compared directly
    // with those of the free drawing.
    label = d.Label1->grab().toImage();
    labelBox = d.Label1->geometry();
    editBox = d.Edit->geometry();
    okBox = d.OKBtn->geometry();
    escBox = d.EscBtn->geometry();
    dialogHeight = d.height();
    QTest::keyClick(d.Edit, Qt::Key_Return);
  }});
  std::string text = "j";
  ReadLine(prompt.toStdString(), text);

  // Every row of the descenders is on the label.
  EXPECT_GT(labelBox.height(), lowest);
  // Equality also fixes the vertical position: text that is complete but drawn higher or lower in
  // a taller label would fail.
  EXPECT_EQ(LowestDarkRow(label), lowest);
  // Positions and widths as designed; whatever the label grew, everything below it moved down.
  const int shift = labelBox.height() - 16;
  // The shift is 0 if the label keeps its height of 16. A label 20 high gives 4: edit field at 69,
  // buttons at 112, dialog height 171.
  EXPECT_EQ(labelBox.top(), 24);
  EXPECT_EQ(labelBox.width(), metrics.horizontalAdvance(prompt));
  EXPECT_EQ(editBox.top(), 65 + shift);
  EXPECT_EQ(editBox.height(), 21);
  EXPECT_EQ(okBox.top(), 108 + shift);
  EXPECT_EQ(escBox.top(), 108 + shift);
  EXPECT_EQ(okBox.size(), QSize(81, 29));
  EXPECT_EQ(escBox.size(), QSize(89, 29));
  EXPECT_EQ(dialogHeight, 167 + shift);
}

TEST_F(InputTest, TypedTextReplacesTheSelectedDefault) {
  std::string text = "2.75";
  // The typed text must replace the default because it is selected; otherwise both would end up in
  // the field.
  AnswerDialogs({Type("3.1")});
  ReadLine("t0 = ", text);
  EXPECT_EQ(text, "3.1");
}

// An errorPosition of 0 means the text was accepted. Any other value counts characters from 1, and
// the value column is then ignored.
struct RealCase {
  const char* text;
  int errorPosition;
  long double value;
};

TEST(NumberSyntaxTest, Reals) {
  // "1.2.3" fails at its second point, position 4. Text that ends too soon fails one past its end,
  // as "1e" does at 3, and so do numbers too large for the type: "1e99999" has 7 characters and
  // gives 8. A leading blank is accepted, a trailing one is not.
  const RealCase cases[] = {
      {"1e-3", 0, 1e-3L},  {" 7", 0, 7},     {"+12", 0, 12},   {"-0.5", 0, -0.5L},
      {"2.", 0, 2},        {".5", 0, 0.5L},  {"1.25E1", 0, 12.5L}, {"", 1, 0},
      {"7 ", 2, 0},        {"1.2.3", 4, 0},  {"-", 2, 0},      {"1e", 3, 0},
      {"1,5", 2, 0},       {"abc", 1, 0},    {"  ", 3, 0},     {"3e+", 4, 0},
      {"1e99999", 8, 0},  {"-1e5000", 8, 0},
  };
  for (const RealCase& c : cases) {
    // No case expects -999, so a parser that reports success without storing a value is caught.
    long double value = -999;
    EXPECT_EQ(ParseReal(c.text, value), c.errorPosition) << '"' << c.text << '"';
    if (c.errorPosition == 0) { EXPECT_EQ(value, c.value) << '"' << c.text << '"'; }
  }
  long double tenth = 0;
  ASSERT_EQ(ParseReal("0.1", tenth), 0);
  EXPECT_EQ(tenth, 0.1L);  // read at full extended precision, not as a double
}

TEST(NumberSyntaxTest, Integers) {
  struct Case {
    const char* text;
    int errorPosition;
    std::int32_t value;
  };
  // An overflow is reported at the digit that causes it, unlike for reals: both "2147483648" and
  // "99999999999" give 10. A $ starts a hexadecimal number, $1F = 16 + 15 = 31. The smallest value
  // is written as a subtraction because 2147483648 does not fit into a 32-bit int before the minus
  // is applied.
  const Case cases[] = {
      {"100", 0, 100},        {"+12", 0, 12},          {" -7", 0, -7},
      {"$1F", 0, 31},         {"$ff", 0, 255},         {"2147483647", 0, 2147483647},
      {"-2147483648", 0, -2147483647 - 1}, {"2147483648", 10, 0}, {"99999999999", 10, 0},
      {"", 1, 0},             {"10,0", 3, 0},          {"12.0", 3, 0},
      {"7 ", 2, 0},           {"$", 2, 0},             {"1e3", 2, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = -999;
    EXPECT_EQ(ParseInteger(c.text, value), c.errorPosition) << '"' << c.text << '"';
    if (c.errorPosition == 0) { EXPECT_EQ(value, c.value) << '"' << c.text << '"'; }
  }
}

TEST_F(InputTest, PromptRealRepeatsUntilANumberAndKeepsTheCommaInTheText) {
  UseImageSurface();
  InitPalette();
  MoveTextCursor(Kern().charWidth, Kern().lineHeight);
  // Measured rather than assumed, since the width of character 7 depends on the font. The start
  // position is read before the prompt so that the difference at the end comes from the
  // rejections.
  const int bellWidth = TextWidth(std::string(1, '\a'));
  const int startX = Kern().cursorX;
  QStringList shown;
  // Type("") just presses Enter, so the first reply is the empty default and is rejected.
  // ParseReal() itself refuses a comma, as "1,5" shows above, so the last reply passes only
  // because PromptReal() accepts one, while the text stays as typed.
  AnswerDialogs({Type("", &shown), Type("7 ", &shown), Type("1.2.3", &shown), Type("-0,5", &shown)});
  std::string text = "";
  long double value = 0;
  PromptReal("t0 = ", text, value);
  EXPECT_EQ(value, -0.5L);
  EXPECT_EQ(text, "-0,5");
  // Each rejected reply comes back as the next default.
  EXPECT_EQ(shown, (QStringList{"", "", "7 ", "1.2.3"}));
  // Three rejections, one character 7 each at the text cursor.
  EXPECT_EQ(Kern().cursorX, startX + 3 * bellWidth);
}

TEST_F(InputTest, PromptIntegerRejectsCommaAndPoint) {
  QStringList shown;
  // Unlike PromptReal(), a comma is no help here, and "12.0" is refused although its value is
  // whole. Each refusal brings the dialog up again, so three steps are needed.
  AnswerDialogs({Type("10,0", &shown), Type("12.0", &shown), Type("+12", &shown)});
  std::string text = "100";
  std::int32_t value = 0;
  PromptInteger("Anzahl der zufälligen Variationen: ", text, value);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(text, "+12");
  EXPECT_EQ(shown, (QStringList{"100", "10,0", "12.0"}));
}

TEST_F(InputTest, ReadAnswerTakesTheLastCharacter) {
  // Each reply is typed over the selected default j; nothing typed is Enter on the default.
  struct Case {
    const char* name;
    QString typed;
    std::string expected;
  };
  const Case cases[] = {{"Enter keeps the default", "", "j"},
                        {"ja", "ja", "a"},
                        {"nj", "nj", "j"},
                        {"n", "n", "n"}};
  for (const Case& c : cases) {
    // Set anew for each case, because ReadAnswer() uses the variable both as the default and for
    // the result.
    std::string answer = "j";
    QStringList shown;
    AnswerDialogs({Type(c.typed, &shown)});
    ReadAnswer("Soll auch diese Steigung  variiert werden (j/n)? ", answer);
    EXPECT_EQ(answer, c.expected) << c.name;
    // A list with one element also proves that the dialog appeared once, even for replies of two
    // characters.
    EXPECT_EQ(shown, QStringList{"j"}) << c.name;
  }
}

TEST_F(InputTest, EmptyReplyKeepsThePreviousAnswer) {
  std::string answer = "n";
  AnswerDialogs({[](TEingabeDialog& d) {
    // Type("") would leave the default in place; clearing the field is what produces a truly empty
    // reply, which has no last character to take.
    d.Edit->clear();
    QTest::keyClick(d.Edit, Qt::Key_Return);
  }});
  ReadAnswer("Soll  auch diese variiert werden (j/n)? ", answer);
  EXPECT_EQ(answer, "n");
}

TEST_F(InputTest, AbbruchAndEscEndTheProgram) {
  // EXPECT_EXIT runs the block in a child process, so the test program itself goes on. Status 3 is
  // reached only if ReadLine() returns, and it then fails the check for status 0.
  EXPECT_EXIT(
      {
        AnswerDialogs({[](TEingabeDialog& d) { QTest::mouseClick(d.EscBtn, Qt::LeftButton); }});
        std::string text = "1";
        ReadLine("x", text);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
  // The same ending by keyboard, with the focus in the edit field rather than on the button.
  EXPECT_EXIT(
      {
        AnswerDialogs({[](TEingabeDialog& d) { QTest::keyClick(d.Edit, Qt::Key_Escape); }});
        std::string text = "1";
        ReadLine("x", text);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(dialog_->EscBtn->toolTip(), "Abbruch des Programmes");
  EXPECT_EQ(dialog_->EscBtn->text(), "Abbruch");
}

}  // namespace
