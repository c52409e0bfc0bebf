// Run control: the tick hook that takes each evaluation's input, runs its computation once
// (campaign, statistics, report, plot) and then acts on single keys: Esc a new evaluation, "p" a
// pause that the next key ends, "s" a numbered GIF picture of the window.
#pragma once

#include <cstdint>
#include <string>

#include "fit_campaign.h"

struct RunControlState {
  bool aborted = false;          // Esc was taken and the new input has not completed yet
  bool paused = false;
  bool computationDone = false;
  bool inputRunning = false;     // the input procedure is waiting in its dialogs
  CampaignResults results;
};

RunControlState& RunControl();

void RunControlTick();
void ComputeStep();
void BeginPause();
void EndPause();

// base + the counter in two digits (three and more from 100 on) + ".gif".
std::string PictureFileName(const std::string& baseName, std::int32_t counter);
