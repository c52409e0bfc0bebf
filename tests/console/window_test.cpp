// The console window: names derived from the executable, caption, ticks, error box, file check,
// key codes, mouse state and the help text screen.
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fstream>

#include "console_fixture.h"

namespace {

using WindowTest = ConsoleFixture;

// The executable's own ".neu" is kept as part of the name: the help and picture names append
// ".txt" and ".bmp" to the full path and do not replace an extension.
TEST_F(WindowTest, NamesComeFromTheExecutablePath) {
  EXPECT_EQ(Kern().programName, "fit.neu");
  EXPECT_EQ(Console().helpTextFileName, "/opt/messung/fit.neu.txt");
  EXPECT_EQ(Console().pictureFileName, "/opt/messung/fit.neu.bmp");
}

// The caption is checked only after OnTimer has run, since it is the tick that brings changed
// status texts into the window title.
TEST_F(WindowTest, CaptionShowsStatusTextsAfterTheProgramName) {
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "fit.neu");
  Kern().captionStatusText = "x";
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "fit.neu: x");
  // The run status shows where the caption status would; the caption status keeps precedence.
  Kern().runStatusText = "Pausenanfang";
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "fit.neu: x");
  // ClearScreen drops the caption status but leaves the run status, so the next tick falls through
  // to "Pausenanfang".
  ClearScreen();
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "fit.neu: Pausenanfang");
  Kern().runStatusText.clear();
  window_->OnTimer();
  EXPECT_EQ(window_->windowTitle(), "fit.neu");
}

TEST_F(WindowTest, TimerTicksCallTheTickHook) {
  int ticks = 0;
  Console().tickHook = [&] { ++ticks; };
  window_->Timer->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 5000));
}

TEST_F(WindowTest, ErrorInATickIsShownAndTicksGoOn) {
  int ticks = 0;
  bool boxSeen = false;
  Console().tickHook = [&] {
    // Only the first tick throws, so one box is expected; the increment comes before the throw, so
    // the failing tick counts towards the five.
    if (++ticks == 1) throw std::runtime_error("Datei \"x\": Schreibfehler");
  };
  // The box is answered when it is up, however long the first tick takes to come.
  const ModalDialogWatch watch([&](QWidget& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    // A dialog of another type is left unanswered and does not count as the error box.
    if (box == nullptr) return false;
    boxSeen = box->text().contains("Schreibfehler");
    box->accept();
    return true;
  });
  // The timer starts only after the watch exists, so the box cannot come up with nobody to accept
  // it.
  window_->Timer->start();
  // Ticks keep arriving while the box is open and after it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return boxSeen && ticks >= 5; }, 5000));
}

TEST(FileExistsTest, OnlyReadableFilesExist) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("a.csv").toStdString();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is checked.
  std::ofstream(file) << "1;2;3\n";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.filePath("missing.csv").toStdString()));
  // A directory is present on disk but does not count as a file, and neither does the empty name.
  EXPECT_FALSE(FileExists(dir.path().toStdString()));
  EXPECT_FALSE(FileExists(""));
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // Expected codes in reading order; an empty list means that the key must queue nothing.
  std::vector<int> codes;
};

class KeyCodeTest : public ConsoleFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCodeTest, KeyGivesItsCodes) {
  const KeyCase& c = GetParam();
  QTest::keyClick(window_.get(), c.key, c.modifiers);
  // The buffer is drained until KeyPressed is false, so a surplus code fails the comparison just
  // as a missing one does.
  std::vector<int> codes;
  while (KeyPressed()) codes.push_back(ReadKey());
  EXPECT_EQ(codes, c.codes);
}

// Shift adds 27 to a function key's code: F1 goes from 1 to 28, F12 from 12 to 39. Ctrl or Alt
// with F1 gives no code, whereas Right with Shift and Delete with Ctrl still give 14 and 22. The
// case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodeTest,
    testing::Values(KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, {23}},
                    KeyCase{"Esc", Qt::Key_Escape, Qt::NoModifier, {27}},
                    KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, {8}},
                    KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, {9}},
                    KeyCase{"p", Qt::Key_P, Qt::NoModifier, {112}},
                    KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, {1}},
                    KeyCase{"F12", Qt::Key_F12, Qt::NoModifier, {12}},
                    KeyCase{"ShiftF1", Qt::Key_F1, Qt::ShiftModifier, {28}},
                    KeyCase{"ShiftF12", Qt::Key_F12, Qt::ShiftModifier, {39}},
                    KeyCase{"CtrlF1", Qt::Key_F1, Qt::ControlModifier, {}},
                    KeyCase{"AltF1", Qt::Key_F1, Qt::AltModifier, {}},
                    KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, {13}},
                    KeyCase{"ShiftRight", Qt::Key_Right, Qt::ShiftModifier, {14}},
                    KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, {15}},
                    KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, {16}},
                    KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, {17}},
                    KeyCase{"End", Qt::Key_End, Qt::NoModifier, {18}},
                    KeyCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier, {19}},
                    KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, {20}},
                    KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, {21}},
                    KeyCase{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier, {22}},
                    KeyCase{"Shift", Qt::Key_Shift, Qt::ShiftModifier, {}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TypedTextAndEnterQueueInOrder) {
  QTest::keyClicks(window_.get(), "ab");
  QTest::keyClick(window_.get(), Qt::Key_Return);
  EXPECT_EQ(ReadKey(), 97);
  EXPECT_EQ(ReadKey(), 98);
  EXPECT_EQ(ReadKey(), 23);
  EXPECT_FALSE(KeyPressed());
  // Reading an empty buffer returns 0 at once instead of waiting, and leaves the buffer empty.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(WindowTest, TypedLatinCharacterIsItsWindows1252Byte) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("ä"));
  QApplication::sendEvent(window_.get(), &press);
  // The euro sign tells Windows-1252 from Latin-1, which has no such character; "ä" is 0xE4 in
  // both. The event carries Key_E, so the code must come from the text and not from the key. Both
  // bytes are above 127 and must still be read as positive numbers.
  QKeyEvent euro(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QString::fromUtf8("€"));
  QApplication::sendEvent(window_.get(), &euro);
  EXPECT_EQ(ReadKey(), 0xE4);
  EXPECT_EQ(ReadKey(), 0x80);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(WindowTest, FullBufferDropsUntilACodeIsTaken) {
  for (int i = 0; i < 255; ++i) QTest::keyClick(window_.get(), Qt::Key_A);
  // With 255 codes queued the new one is lost; the oldest is not overwritten, as the next read
  // still gives 'a'.
  QTest::keyClick(window_.get(), Qt::Key_B);
  EXPECT_EQ(Console().keyBuffer.size(), 255u);
  EXPECT_EQ(Console().keyBuffer.find('b'), std::string::npos);
  EXPECT_EQ(ReadKey(), 97);
  // One read leaves 254 codes, so this key fits again and goes to the end.
  QTest::keyClick(window_.get(), Qt::Key_B);
  EXPECT_EQ(Console().keyBuffer.size(), 255u);
  EXPECT_EQ(Console().keyBuffer.back(), 'b');
}

TEST_F(WindowTest, CtrlCEndsTheProgramAtOnce) {
  // The statement runs in a child process. Exit code 3 is reached only if the key click returns,
  // so code 0 shows that the key handler itself ended the program.
  EXPECT_EXIT(
      {
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(WindowTest, CtrlCWithShiftOrAltDoesNotEndTheProgram) {
  // Here the expectation is reversed: all three clicks must return for the child to reach exit
  // code 3.
  EXPECT_EXIT(
      {
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::AltModifier);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(WindowTest, MouseStateFollowsTheShiftStateOfEachEvent) {
  // Left counts 1 and right 2, so both give 3; the middle button adds nothing, so right with
  // middle gives 2 and middle alone 0.
  window_->OnMouseMove(Qt::LeftButton | Qt::RightButton, 10, 20);
  EXPECT_EQ(Console().mouseX, 10);
  EXPECT_EQ(Console().mouseY, 20);
  EXPECT_EQ(Console().mouseButtons, 3);
  window_->OnMouseMove(Qt::RightButton | Qt::MiddleButton, 11, 21);
  EXPECT_EQ(Console().mouseButtons, 2);
  window_->OnMouseMove(Qt::MiddleButton, 11, 21);
  EXPECT_EQ(Console().mouseButtons, 0);
  // A real click reaches the handler on release, when the button is no longer held.
  QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  EXPECT_EQ(Console().mouseX, 30);
  EXPECT_EQ(Console().mouseY, 40);
  EXPECT_EQ(Console().mouseButtons, 0);
}

class HelpScreenTest : public ConsoleFixture {
 protected:
  // The base set-up comes first because the later calls work on the console it prepares. The final
  // ClearScreen gives the all-white surface that the tests start from.
  void SetUp() override {
    ConsoleFixture::SetUp();
    UseImageSurface();
    InitPalette();
    ClearScreen();
  }
  // Binary mode keeps the line ends exactly as given, so "\r\n" and "\n" files can both be tested
  // on every platform.
  std::string WriteHelpFile(const std::string& content) {
    const std::string name = dir_.filePath("fit.neu.txt").toStdString();
    std::ofstream(name, std::ios::binary) << content;
    return name;
  }
  static bool SurfaceIsWhite() {
    const QImage& image = SurfaceImage();
    for (int y = 0; y <= MaxY(); ++y)
      for (int x = 0; x <= MaxX(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
  }
  // Rows of the window that hold any non-white pixel.
  static std::vector<int> InkedRows() {
    // Each row is entered once, in ascending order, so front and back are the topmost and lowest
    // inked rows.
    std::vector<int> rows;
    const QImage& image = SurfaceImage();
    for (int y = 0; y <= MaxY(); ++y)
      for (int x = 0; x <= MaxX(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  QTemporaryDir dir_;
};

TEST_F(HelpScreenTest, MissingFileChangesNothing) {
  ShowHelpText(dir_.filePath("missing.txt").toStdString(), 10);
  EXPECT_FALSE(Console().helpScreen);
  EXPECT_TRUE(SurfaceIsWhite());
}

TEST_F(HelpScreenTest, ThreeLinesBelowAnEmptyLineThenAKeyClearsThem) {
  const int startY = Kern().cursorY;
  ShowHelpText(WriteHelpFile("Erste Zeile\r\nZweite\r\nDritte\r\n"), 10);
  EXPECT_TRUE(Console().helpScreen);
  const int lh = Kern().lineHeight;
  // One empty line plus three text lines move the cursor down by four line heights.
  EXPECT_EQ(Kern().cursorY, startY + 4 * lh);
  // Ink only in the three line cells below the empty first line.
  const std::vector<int> rows = InkedRows();
  // This has to stop the test, since front and back of an empty vector are undefined.
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.front(), startY);
  EXPECT_LE(rows.back(), startY + 3 * lh);
  for (int line = 1; line <= 3; ++line) {
    bool inked = false;
    for (int y : rows) inked |= y > startY + (line - 1) * lh && y <= startY + line * lh;
    EXPECT_TRUE(inked) << "line " << line;
  }
  // A cursor key leaves the help screen; a typed character clears it.
  QTest::keyClick(Grundfenster, Qt::Key_Down);
  EXPECT_TRUE(Console().helpScreen);
  EXPECT_FALSE(SurfaceIsWhite());
  QTest::keyClick(Grundfenster, Qt::Key_X);
  EXPECT_FALSE(Console().helpScreen);
  EXPECT_TRUE(SurfaceIsWhite());
}

TEST_F(HelpScreenTest, AClickClearsTheHelpScreen) {
  ShowHelpText(WriteHelpFile("Hilfe\n"), 10);
  // Without ink beforehand, the white surface after the click would prove nothing.
  ASSERT_FALSE(SurfaceIsWhite());
  QTest::mouseClick(Grundfenster, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(Console().helpScreen);
  EXPECT_TRUE(SurfaceIsWhite());
}

}  // namespace
