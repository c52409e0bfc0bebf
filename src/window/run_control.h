// Run control: the tick hook that takes each evaluation's input, runs its computation once
// (campaign, statistics, report, plot) and then acts on single keys: Esc a new evaluation, "p" a
// pause that the next key ends, "s" a numbered GIF picture of the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "evaluation_core.h"
#include "fit_campaign.h"

// The key codes run control acts on after a computation: a new evaluation, a pause, a picture.
constexpr int kEscapeKey = 27;
constexpr int kPauseKey = 'p';
constexpr int kSavePictureKey = 's';

// A campaign running on threads of its own while the window goes on (defined in run_control.cpp).
struct BackgroundCampaign;

struct RunControlState {
  bool aborted = false;          // Esc was taken and the new input has not completed yet
  bool paused = false;
  bool computationDone = false;  // cleared when the input has started an evaluation
  bool inputRunning = false;     // the input procedure (program body hook) is waiting in its dialogs
  CampaignResults results;
  DirectFitResult direct;  // the fit of the unvaried measurements, run after the campaign
  // The current evaluation's campaign while it runs; the computation ends when it has finished.
  std::shared_ptr<BackgroundCampaign> campaign;
  // The progress the screen and the caption show: "Fit k von N".
  std::int32_t shownFitsDone = -1;
  std::int32_t shownFitCount = 0;
};

RunControlState& RunControl();

void RunControlTick();
// Runs the current evaluation's computation once. The campaign runs on threads of its own: the
// first call starts it and shows the report heading with a progress line and bar, later calls
// (one per tick) bring the progress up to date, and the call that finds it finished writes its
// lines to the console and the result file in order, then the statistics, report and plot follow.
// Only the calling (GUI) thread draws or writes the result file.
void ComputeStep();
// True while a campaign started by ComputeStep has not been finished by it.
bool CampaignRunning();
void BeginPause();
void EndPause();
