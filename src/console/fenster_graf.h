// The console window: the one full-screen, borderless window that shows the current drawing
// surface, drives the program through its 1 ms tick (caption refresh, then the tick hook), turns
// keys into one-byte key codes in the key buffer, records the mouse, and offers the start-up
// operations (StartGraphics, the optional help text screen and picture), the file-exists check and
// halting. A run-time error escaping a tick or a key event is shown in an error box; the timer runs on.
#pragma once

#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>

struct ConsoleState {
  std::function<void()> programBodyHook = [] {};
  std::function<void()> tickHook = [] {};
  bool inputComplete = false;
  std::string keyBuffer;  // key codes, oldest first, at most 255
  int mouseX = 0, mouseY = 0, mouseButtons = 0;
  bool helpScreen = false;
  std::string executablePath;  // as the program names itself: the real path plus ".exe"
  std::string helpTextFileName;
  std::string pictureFileName;
};

// The console module's one state instance.
ConsoleState& Console();

constexpr std::size_t kKeyBufferSize = 255;

// The program's two hooks, which main sets; and the end of an evaluation's input, which the program
// body hook reports (the input-complete flag).
void SetProgramHooks(std::function<void()> programBody, std::function<void()> tick);
void MarkInputComplete();

// The executable's path as the program names itself: Linux binaries have no extension, so ".exe" is
// appended and every name derived from it (program name, help text, picture) works as usual.
std::string ProgramExecutablePath();

// Module start-up: hooks empty, flags false, key buffer empty, help text and picture file names.
void StartConsole(const std::string& executablePath);

class TGrundfenster : public QWidget {
  Q_OBJECT

 public:
  TGrundfenster();

  QTimer* Timer = nullptr;

  // Event handlers, public so that tests can drive them with exact shift states.
  void OnKeyDown(int key, Qt::KeyboardModifiers shift);
  void OnKeyPressed(unsigned char character);
  void OnMouseMove(Qt::MouseButtons shift, int x, int y);
  void OnMouseDown(Qt::MouseButtons shift, int x, int y);
  void OnTimer();
  // The caption the window shows for the current status texts.
  QString CaptionText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnCreate();
  void ShowSurfaceChanges();
};

extern TGrundfenster* Grundfenster;

// Hands the activation back to the console window after a modal dialog has closed, as the owner of
// a dialog gets it back on Windows (a bare X server or the offscreen platform would leave no window
// active).
void ReactivateConsoleWindow();

// The standard error box over the console window, titled with the program name; afterwards the
// console window is active again.
void ShowErrorBox(const std::string& message);

// Runs an event's work; a C++ exception escaping it is shown in the standard error box.
void RunGuarded(const std::function<void()>& work);

// Ends the process at once; nothing is saved.
[[noreturn]] void Halt();

// True when the file can be opened for reading; false for a missing file, a directory and "".
bool FileExists(const std::string& fileName);

void StartGraphics(bool showHelp, bool showPicture, const std::string& fontName, int fontSize,
                   int fontStyle);

// Key buffer.
void AppendKeyCode(unsigned char code);
int ReadKey();
bool KeyPressed();

// Optional start-up items.
void ShowHelpText(const std::string& fileName, int fontSize);
void ShowPicture(const std::string& fileName, int x, int y);
