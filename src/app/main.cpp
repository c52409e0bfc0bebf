// eclipsefit: fits an eclipse light-curve model to flux measurements. Without arguments, start-up
// wires the graphics kernel, the console window, the input dialog and the application's two hooks,
// then runs the message loop; with arguments the command-line front end runs instead (--batch,
// --summarize, --help, --version). The language is chosen first (--lang, ECLIPSEFIT_LANG).
#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "batch_mode.h"
#include "batch_options.h"
#include "eingabe.h"
#include "evaluation_setup.h"
#include "fenster_graf.h"
#include "kern_graf.h"
#include "language.h"
#include "message_catalogue.h"
#include "process_guard.h"
#include "qt_texts.h"
#include "run_control.h"
#include "summarize.h"

int main(int argc, char* argv[]) {
  // Before any file is opened: no file may take the number of a closed standard descriptor; a
  // file-size limit is a write error; a signal to end leaves every file old or new.
  ProtectStandardDescriptors();
  IgnoreFileSizeLimitSignal();
  CleanUpOnTerminationSignals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The summary of a folder of batch evaluations needs no window; --lang may stand before or
  // after --summarize, as with every other use.
  std::vector<std::string> withoutLanguage;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& a = arguments[k];
    if ((a == "--lang" || a == "-lang") && k + 1 < arguments.size()) {
      ++k;
    } else if (a.rfind("--lang=", 0) != 0 && a.rfind("-lang=", 0) != 0) {
      withoutLanguage.push_back(a);
    }
  }
  if (!withoutLanguage.empty() && withoutLanguage[0] == "--summarize") {
    if (const std::string problem = ChooseLanguage(arguments); !problem.empty()) {
      std::cerr << "eclipsefit: " << problem << "\n";
      return 2;
    }
    return RunSummarize(withoutLanguage.size() == 2 ? withoutLanguage[1] : "", std::cerr);
  }
  // The window starts without arguments, or with --lang alone; anything else is the command line's.
  const bool languageOnly = (arguments.size() == 2 && (arguments[0] == "--lang" || arguments[0] == "-lang")) ||
                            (arguments.size() == 1 && arguments[0].rfind("--lang=", 0) == 0);
  if (argc > 1 && !languageOnly) return RunCommandLine(argc, argv);
  if (const std::string problem = ChooseLanguage(arguments); !problem.empty()) {
    std::cerr << "eclipsefit: " << problem << "\n";
    return 2;
  }
  QApplication application(argc, argv);
  // Qt's own texts (the file dialogs' buttons and labels) in the program's language: Qt's German
  // translations for German; Qt's own English otherwise.
  InstallQtTexts();
  const std::string executablePath = ProgramExecutablePath();
  StartKernel(executablePath);
  StartConsole(executablePath);

  DialogTexts() = {Text(Say("window.input_title")), Text(Say("window.input_cancel")),
                   Text(Say("window.input_cancel_tip"))};
  TGrundfenster window;
  TEingabeDialog dialog(&window);
  StartGraphics(false, false, "Courier", 10, 0);
  SetProgramHooks(ReadEvaluationInput, RunControlTick);

  window.showFullScreen();
  window.activateWindow();
  application.exec();
  Halt();
}
