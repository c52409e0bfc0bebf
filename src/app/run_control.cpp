// Run control: the application's tick hook.
#include "run_control.h"

#include "evaluation_core.h"
#include "evaluation_setup.h"
#include "fenster_graf.h"
#include "kern_graf.h"
#include "result_plot.h"
#include "results_report.h"

RunControlState& RunControl() {
  static RunControlState state;
  return state;
}

std::string PictureFileName(const std::string& baseName, std::int32_t counter) {
  std::string digits = std::to_string(counter);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return baseName + digits + ".gif";
}

void BeginPause() {
  RunControl().paused = true;
  Kern().runStatusText = "Pausenanfang";
}

void EndPause() {
  RunControl().paused = false;
  Kern().runStatusText = " \"p\": Pause, \"Esc\": Abbruch";
}

void RunControlTick() {
  RunControlState& r = RunControl();
  // After Esc the new input waits for the window to be active again if it could not start at once.
  if (!Console().inputComplete || (r.aborted && !r.inputRunning)) Console().programBodyHook();
  if (r.aborted || !Console().inputComplete) return;
  if (KeyPressed() && r.paused) {
    EndPause();
    ReadKey();
  }
  if (r.paused) return;
  if (r.computationDone && !KeyPressed()) return;
  switch (ReadKey()) {
    case 27:
      r.aborted = true;
      Kern().runStatusText = "Abbruch";
      Console().programBodyHook();
      if (r.aborted) return;  // the new input did not start yet
      break;
    case 112:
      BeginPause();
      break;
    case 115: {
      EvaluationSetupState& s = Setup();
      ++s.pictureCounter;
      SaveGifPicture(PictureFileName(s.pictureBaseName, s.pictureCounter), 0, 0, MaxX(), MaxY());
      break;
    }
    default:
      break;
  }
  ComputeStep();
}

void ComputeStep() {
  RunControlState& r = RunControl();
  if (r.computationDone) return;
  // Marked done first: a failure is reported once, not retried on every tick.
  r.computationDone = true;
  EvaluationSetupState& s = Setup();
  EvaluationOutput output;
  output.console = [](const std::string& line) { WriteLine(line); };
  output.resultFile = &s.resultFile;
  RandomSource& random = s.randomOverride != nullptr ? *s.randomOverride : s.random;
  // Campaign, statistics, cleared screen, report and plot: the same core as the batch mode.
  ComputeEvaluation(s.inputs, s.data, random, output, s.chi2LogFileName, r.results);
}
