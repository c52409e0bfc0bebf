// Run control: the application's tick hook.
#include "run_control.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "evaluation_core.h"
#include "evaluation_setup.h"
#include "fenster_graf.h"
#include "message_catalogue.h"
#include "kern_graf.h"
#include "evaluation_screen.h"

// The evaluation's thread and what it hands over: the progress, and the evaluation's result with
// the lines for the console and the result file in the order the program writes them.
struct BackgroundCampaign {
  std::thread thread;
  std::atomic<std::int32_t> fitsDone{0};
  std::int32_t fitCount = 0;
  std::atomic<bool> finished{false};
  EvaluationResult result;
  std::exception_ptr error;

  ~BackgroundCampaign() {
    if (thread.joinable()) thread.join();
  }
};

RunControlState& RunControl() {
  static RunControlState state;
  return state;
}

void BeginPause() {
  RunControl().paused = true;
  SetRunStatusText(Text(Say("window.pause_begins")));
}

void EndPause() {
  RunControl().paused = false;
  SetRunStatusText(Text(Say("window.running_keys")));
}

bool CampaignRunning() { return RunControl().campaign != nullptr; }

namespace {

// The report's heading, then the progress line and a bar below it, as the report will lay out its
// first lines; the caption shows the same count.
void ShowProgress(std::int32_t fitsDone, std::int32_t fitCount, bool whole) {
  RunControlState& r = RunControl();
  const KernelState& k = Kern();
  const int lineHeight = k.lineHeight;
  const int charWidth = k.charWidth;
  const FillStyle fill = CurrentFillStyle();
  const int cursorX = k.cursorX, cursorY = k.cursorY;
  if (whole) {
    ClearScreen();
    MoveTextCursor(0, 2 * lineHeight);
    WriteLine(" " + Text(Say("report.heading", {{"file", ShownName(Setup().inputs.measurementFileName)}})));
  }
  const int lineTop = 3 * lineHeight;
  const int barTop = 5 * lineHeight;
  const int barWidth = 40 * charWidth;
  // The progress line anew.
  SetFillStyle(255, Colours().White, Colours().White);
  FillBar(0, lineTop, barWidth + 2 * charWidth, lineHeight + lineHeight / 2);
  MoveTextCursor(0, 4 * lineHeight);
  WriteLine(" " + ProgressLine(fitsDone, fitCount));
  // The bar: a frame and the share done.
  SetFillStyle(255, Colours().White, Colours().Black);
  FillBar(charWidth, barTop, barWidth, lineHeight);
  const int done =
      fitCount > 0 ? static_cast<int>(static_cast<long long>(barWidth - 1) * fitsDone / fitCount) : 0;
  if (done > 0) {
    SetFillStyle(255, Colours().Blue, Colours().Blue);
    FillBar(charWidth + 1, barTop + 1, done, lineHeight - 1);
  }
  RestoreFillStyle(fill);
  MoveTextCursor(cursorX, cursorY);
  SetCaptionStatusText(ProgressLine(fitsDone, fitCount));
  r.shownFitsDone = fitsDone;
  r.shownFitCount = fitCount;
}

void StartCampaign() {
  RunControlState& r = RunControl();
  EvaluationSetupState& s = Setup();
  auto campaign = std::make_shared<BackgroundCampaign>();
  campaign->fitCount = s.inputs.variationCount > 0 ? s.inputs.variationCount : 0;
  ShowProgress(0, campaign->fitCount, true);
  // The thread evaluates a request of values made here; it hands its result over when finished,
  // and nothing else touches the random source meanwhile.
  BackgroundCampaign* c = campaign.get();
  EvaluationRequest request = RequestOf(s.inputs, s.data, MethodSettings{}, s.seed, 0);
  EvaluationHooks hooks;
  hooks.progress = [c](std::int32_t done, std::int32_t) {
    c->fitsDone = done;
    return HookAnswer::kGoOn;
  };
  hooks.random = s.randomOverride != nullptr ? s.randomOverride : &s.random;
  c->thread = std::thread([c, request = std::move(request), hooks = std::move(hooks)] {
    try {
      c->result = Evaluate(request, hooks);
    } catch (...) {
      c->error = std::current_exception();
    }
    c->finished = true;
  });
  // Published only once its thread runs: a thread that cannot be started is an error of this tick,
  // reported once like any failed computation, instead of a progress line that never moves.
  r.campaign = campaign;
}

// Calls the program body hook, the evaluation input, unless it runs already: ticks keep arriving
// while its dialogs are open. When it has started an evaluation (the setup counts them), that
// evaluation's computation is still to run, and neither Esc nor a pause is pending any more.
void TakeInput() {
  RunControlState& r = RunControl();
  if (r.inputRunning) return;
  const std::int32_t started = Setup().evaluationsStarted;
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(r.inputRunning);
  Console().programBodyHook();
  if (Setup().evaluationsStarted != started) {
    r.aborted = false;
    r.paused = false;
    r.computationDone = false;
  }
}

}  // namespace

void RunControlTick() {
  RunControlState& r = RunControl();
  // After Esc the new input waits for the window to be active again if it could not start at once.
  if (!Console().inputComplete || r.aborted) TakeInput();
  if (r.aborted || !Console().inputComplete) return;
  // While the campaign runs, keys wait in the buffer: they are taken after the computation, in
  // typing order.
  if (CampaignRunning()) {
    ComputeStep();
    return;
  }
  if (KeyPressed() && r.paused) {
    EndPause();
    ReadKey();
  }
  if (r.paused) return;
  if (r.computationDone && !KeyPressed()) return;
  switch (ReadKey()) {
    case kEscapeKey:
      r.aborted = true;
      SetRunStatusText(Text(Say("window.aborted")));
      TakeInput();
      if (r.aborted) return;  // the new input did not start yet
      break;
    case kPauseKey:
      BeginPause();
      break;
    case kSavePictureKey:
      SaveGifPicture(NextPictureFileName(), 0, 0, MaxX(), MaxY());
      break;
    default:
      break;
  }
  ComputeStep();
}

void ComputeStep() {
  RunControlState& r = RunControl();
  if (r.computationDone) return;
  if (!r.campaign) {
    try {
      StartCampaign();
    } catch (...) {
      r.computationDone = true;  // reported once, like a campaign that failed
      SetCaptionStatusText("");
      throw;
    }
    return;
  }
  BackgroundCampaign& c = *r.campaign;
  if (!c.finished) {
    const std::int32_t done = c.fitsDone;
    if (done != r.shownFitsDone) ShowProgress(done, c.fitCount, false);
    return;
  }
  // Marked done first: a failure is reported once, not retried on every tick.
  r.computationDone = true;
  const std::shared_ptr<BackgroundCampaign> finished = std::move(r.campaign);
  finished->thread.join();
  EvaluationSetupState& s = Setup();
  if (finished->error) {
    SetCaptionStatusText("");  // the count would stand still in the caption
    std::rethrow_exception(finished->error);
  }
  const EvaluationResult& result = finished->result;
  for (const EvaluationLine& line : result.lines) {
    const std::string text = Text(line.message);
    WriteLine(text);
    if (line.destination == MessageDestination::kConsoleAndResultFile) s.resultFile.WriteLine(text);
  }
  try {
    if (result.chi2Logged) ReplaceFileContents(s.chi2LogFileName, Chi2LogContents(result.campaign->chi2, Text(Say("log.chi2_not_finite"))));
  } catch (...) {
    SetCaptionStatusText("");  // as for a failed computation
    throw;
  }
  r.results = *result.campaign;
  r.direct = result.direct;
  TakeResult(result, s.data);
  // Cleared screen, report and plot: the same as the batch mode.
  PresentEvaluation(InputsAsRun(s.inputs, result), s.data, r.results, s.resultFile, &r.direct);
}
