// eclipsefit: fits an eclipse light-curve model to flux measurements. Start-up wires the graphics
// kernel, the console window and the input dialog, then runs the message loop.
#include <QApplication>

#include "eingabe.h"
#include "fenster_graf.h"
#include "kern_graf.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const std::string executablePath = ProgramExecutablePath();
  StartKernel(executablePath);
  StartConsole(executablePath);

  TGrundfenster window;
  TEingabeDialog dialog(&window);
  StartGraphics(false, false, "Courier", 10, 0);

  window.showFullScreen();
  window.activateWindow();
  application.exec();
  Halt();
}
