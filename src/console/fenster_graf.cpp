// Console window: surface display, tick cycle, key codes, mouse, start-up items, halting.
#include "fenster_graf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "kern_graf.h"
#include "program_language.h"
#include "text_file.h"
#include "windows1252.h"

// Runs the full-screen window on shared state: a console record reached through Console(), the
// kernel's caption texts and surface-changed flag, and a drawing surface. Each timer tick
// refreshes the caption, runs the tick hook under an exception guard and then requests a repaint
// if the surface changed. Key events become one-byte codes that AppendKeyCode queues and ReadKey
// takes out, while mouse events overwrite the last position and button code. StartConsole has to
// come before SetProgramHooks, because it replaces the whole console record. This pointer stays
// null until the window's constructor sets it.
TGrundfenster* Grundfenster = nullptr;

namespace {

// Relies on a three-letter extension: "/opt/graf.exe" with "txt" gives "/opt/graf.txt". A path
// shorter than three characters yields the ending alone.
std::string ReplaceLastThree(const std::string& path, const char* ending) {
  return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + ending;
}

// Key code of a cursor, editing or function key, or 0 when the key maps to none.
int SpecialKeyCode(int key, Qt::KeyboardModifiers shift) {
  // Modifiers play no part for these keys, so Shift+Left also gives 13.
  switch (key) {
    case Qt::Key_Left: return 13;
    case Qt::Key_Right: return 14;
    case Qt::Key_Up: return 15;
    case Qt::Key_Down: return 16;
    case Qt::Key_Home: return 17;
    case Qt::Key_End: return 18;
    case Qt::Key_PageUp: return 19;
    case Qt::Key_PageDown: return 20;
    case Qt::Key_Insert: return 21;
    case Qt::Key_Delete: return 22;
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    // Plain F5 gives 5 and Shift+F5 gives 32, so shifted keys cover 28 to 39. With any other
    // modifier the key has no code.
    const int n = key - Qt::Key_F1 + 1;
    if (shift == Qt::NoModifier) return n;
    if (shift == Qt::ShiftModifier) return n + 27;
  }
  return 0;
}

// Other buttons are ignored. The test for both must come first, or holding left and right would
// report 1 instead of 3.
int MouseButtonsCode(Qt::MouseButtons shift) {
  const bool left = shift & Qt::LeftButton, right = shift & Qt::RightButton;
  if (left && right) return 3;
  if (left) return 1;
  if (right) return 2;
  return 0;
}

void DismissHelpScreen() {
  if (!Console().helpScreen) return;
  ClearScreen();
  Console().helpScreen = false;
}

}  // namespace

// The function-local static is built on first call, so it is usable whatever the initialisation
// order of other globals.
ConsoleState& Console() {
  static ConsoleState state;
  return state;
}

std::string ProgramExecutablePath() {
  return QCoreApplication::applicationFilePath().toStdString() + ".exe";
}

void StartConsole(const std::string& executablePath) {
  ConsoleState& c = Console();
  // Assigning a fresh state also drops hooks set earlier and any waiting key codes.
  c = ConsoleState{};
  c.executablePath = executablePath;
  c.helpTextFileName = ReplaceLastThree(executablePath, "txt");
  c.pictureFileName = ReplaceLastThree(executablePath, "bmp");
}

TGrundfenster::TGrundfenster() {
  Grundfenster = this;
  setWindowFlags(Qt::FramelessWindowHint);
  // Qt then no longer erases the background, so paintEvent must cover every pixel of the area it
  // is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  // Without tracking, Qt reports moves only while a button is held, and the recorded position
  // would go stale.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The canvas is attached here, before the timer that drives drawing is started.
  OnCreate();
  Timer = new QTimer(this);
  Timer->setInterval(1);
  Timer->setTimerType(Qt::PreciseTimer);
  connect(Timer, &QTimer::timeout, this, &TGrundfenster::OnTimer);
  Timer->start();
}

void TGrundfenster::OnCreate() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  setGeometry(screen);
  AttachWindowCanvas(screen.width(), screen.height(), width(), height());
  setWindowTitle(QString::fromStdString(Kern().programName));
}

QString TGrundfenster::CaptionText() const {
  const KernelState& k = Kern();
  // The run status shows where the caption status would, which keeps precedence when set.
  const std::string& status = k.captionStatusText.empty() ? k.runStatusText : k.captionStatusText;
  return QString::fromStdString(status.empty() ? k.programName : k.programName + ": " + status);
}

void TGrundfenster::OnTimer() {
  const QString caption = CaptionText();
  // Comparing first avoids setting an unchanged title on every 1 ms tick.
  if (windowTitle() != caption) setWindowTitle(caption);
  RunGuarded([] { Console().tickHook(); });
  ShowSurfaceChanges();
}

void TGrundfenster::ShowSurfaceChanges() {
  if (!Kern().surfaceChanged) return;
  // The flag is cleared before the repaint is requested; update() only schedules it, and Qt merges
  // several requests into one paint.
  Kern().surfaceChanged = false;
  update();
}

void TGrundfenster::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  // White shows wherever the area reaches beyond the surface image. The image is then copied from
  // the same rectangle, so surface and window coordinates match one to one.
  painter.fillRect(area, Qt::white);
  painter.drawImage(area.topLeft(), SurfaceImage(), area);
}

void TGrundfenster::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SetClientSize(width(), height());
}

void TGrundfenster::OnKeyDown(int key, Qt::KeyboardModifiers shift) {
  if (shift == Qt::ControlModifier && key == Qt::Key_C) Halt();
  const int code = SpecialKeyCode(key, shift);
  if (code != 0) AppendKeyCode(static_cast<unsigned char>(code));
}

void TGrundfenster::OnKeyPressed(unsigned char character) {
  // Enter arrives as 13, which is already the code of the left cursor key, so it is stored as 23.
  AppendKeyCode(character == 13 ? 23 : character);
  DismissHelpScreen();
}

void TGrundfenster::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is removed because the handlers compare modifiers for exact equality.
  const Qt::KeyboardModifiers shift = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  RunGuarded([&] {
    OnKeyDown(key, shift);
    // Cursor, editing and function keys type nothing (Qt gives Delete the text DEL); Alt+letter
    // is a menu shortcut, not a typed character.
    if (SpecialKeyCode(key, shift) != 0 || (key >= Qt::Key_F1 && key <= Qt::Key_F35)) return;
    // Alt together with Ctrl passes, so characters typed with that combination still reach the
    // buffer.
    if ((shift & Qt::AltModifier) && !(shift & Qt::ControlModifier)) return;
    for (const QChar ch : event->text()) {
      const int byte = Windows1252Byte(ch.unicode());
      // A negative result means the character is left out of the buffer.
      if (byte >= 0) OnKeyPressed(static_cast<unsigned char>(byte));
    }
  });
  ShowSurfaceChanges();
}

void TGrundfenster::OnMouseMove(Qt::MouseButtons shift, int x, int y) {
  Console().mouseX = x;
  Console().mouseY = y;
  Console().mouseButtons = MouseButtonsCode(shift);
}

void TGrundfenster::OnMouseDown(Qt::MouseButtons shift, int x, int y) {
  OnMouseMove(shift, x, y);
  DismissHelpScreen();
}

void TGrundfenster::mouseMoveEvent(QMouseEvent* event) {
  OnMouseMove(event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
}

// The surface images take the whole window and report a click on release, when the released
// button is no longer held: a plain click records no button.
void TGrundfenster::mouseReleaseEvent(QMouseEvent* event) {
  RunGuarded([&] {
    OnMouseDown(event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
  });
  ShowSurfaceChanges();
}

void ReactivateConsoleWindow() {
  if (Grundfenster == nullptr) return;
  Grundfenster->activateWindow();
  QApplication::setActiveWindow(Grundfenster);
}

// Only exceptions derived from std::exception are caught. After the box closes, the caller carries
// on, so a failed tick still shows what it drew.
void RunGuarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
}

void ShowErrorBox(const std::string& message) {
  // Blocks until the box is closed. Before the window exists the parent is null, which Qt accepts.
  QMessageBox::critical(Grundfenster, QString::fromStdString(Kern().programName),
                        QString::fromStdString(message));
  ReactivateConsoleWindow();
}

void Halt() {
  // _Exit skips destructors, exit handlers and stream flushing, so buffered output has to be
  // written out first.
  std::fflush(nullptr);
  std::_Exit(0);
}

bool FileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  // Only a regular file counts, and it is looked at before it is opened: opening a FIFO for
  // reading would wait for a writer. O_NONBLOCK covers a name swapped in between.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Opening also proves read permission, which stat does not.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // Checks the file actually opened, not whatever the name refers to by now.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

void StartGraphics(bool showHelp, bool showPicture, const std::string& fontName, int fontSize,
                   int fontStyle) {
  // The font is chosen before the help text, which saves and restores it. The picture comes last
  // and is drawn over the help text.
  SelectFont(fontName, fontSize, fontStyle);
  ClearScreen();
  if (showHelp) ShowHelpText(Console().helpTextFileName, 10);
  if (showPicture) ShowPicture(Console().pictureFileName, 0, 0);
}

void AppendKeyCode(unsigned char code) {
  std::string& buffer = Console().keyBuffer;
  // When 255 codes are waiting, the new one is dropped and the older ones stay.
  if (buffer.size() < kKeyBufferSize) buffer.push_back(static_cast<char>(code));
}

int ReadKey() {
  std::string& buffer = Console().keyBuffer;
  if (buffer.empty()) return 0;
  // The cast undoes the storage as char: code 228 may be held as -28 and must come back as 228,
  // not negative.
  const unsigned char code = static_cast<unsigned char>(buffer.front());
  buffer.erase(0, 1);
  return code;
}

void SetProgramHooks(std::function<void()> programBody, std::function<void()> tick) {
  Console().programBodyHook = std::move(programBody);
  Console().tickHook = std::move(tick);
}

void MarkInputComplete() { Console().inputComplete = true; }

bool KeyPressed() { return !Console().keyBuffer.empty(); }

void ShowHelpText(const std::string& fileName, int fontSize) {
  // Without a help file the screen stays as it is and no help screen is flagged.
  if (!FileExists(fileName)) return;
  CanvasState& canvas = Canvas();
  const QString savedName = canvas.fontName;
  const int savedSize = canvas.fontSize;
  // Read before anything is drawn, so a read error leaves screen and font untouched.
  const std::vector<std::string> lines = ReadTextFileLines(fileName);
  SetFillStyle(255, Colours().White, Colours().White);
  FillBar(0, 0, MaxX(), MaxY());
  canvas.fontName = QStringLiteral("Courier");
  SetTextJustify(0, 0);
  SetFontSize(fontSize);
  WriteLine("");
  for (const std::string& line : lines) WriteLine(Windows1252ToUtf8(line));
  // The font goes back; char width and line height keep the help text's values.
  canvas.fontName = savedName;
  canvas.fontSize = savedSize;
  // From now on the next typed character or mouse click clears the screen; cursor and function
  // keys do not.
  Console().helpScreen = true;
}

void ShowPicture(const std::string& fileName, int x, int y) {
  if (!FileExists(fileName)) return;
  QImage picture;
  if (!picture.load(QString::fromStdString(fileName)))
    throw std::runtime_error(InLanguage("Datei \"{file}\": kein lesbares Bild", "File \"{file}\": not a readable picture",
                                        {{"file", fileName}}));
  // The start-up picture is centred and the passed position ignored: with MaxX() 1919 and width
  // 800, x becomes 559. A picture larger than the surface gets a negative offset and is cropped on
  // both sides.
  if (fileName == Console().pictureFileName) {
    x = (MaxX() - picture.width()) / 2;
    y = (MaxY() - picture.height()) / 2;
  }
  QPainter painter(&SurfaceImage());
  painter.drawImage(QPoint(x, y), picture);
  // Painting straight onto the image does not notify the window; this flag makes the next
  // ShowSurfaceChanges repaint.
  Kern().surfaceChanged = true;
}
