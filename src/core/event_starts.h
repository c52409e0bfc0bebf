// The event kinds and the start values found from the data, shared by every front end: a kind
// decides how the model is set up (a transit holds Fs at 0 with the star as the limb-darkened body
// behind; an occultation holds the point-like star's p and Rp), how start values are found, and
// which quantities are reported in the community's own terms (a transit's depth, k, b, T14, T23, a/R*
// and i with a period; an occultation's disappearance and reappearance and the chord; a mutual
// event's depth). Start values not given are found from the data (FindEvent, RefineEvent,
// StartParameters), unless the built-in starts are asked for.
//
// Standard library and the numerics only; messages leave as ids (CoreMessage).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core_message.h"
#include "event_geometry.h"
#include "event_search.h"
#include "fit_campaign.h"
#include "inputs_and_data.h"

// What a front end asks for about the kind and the start values (batch mode: --kind, --starts,
// --period, --shadow-speed and the start values on its command line).
struct KindOptions {
  EventKind kind = EventKind::kEclipse;
  bool builtinStarts = false;  // the prompts' defaults for what is not given (--starts builtin)
  std::array<bool, kParameterCount + 1> given{};  // start values given by the caller
  long double period = 0;       // --period, in the file's time unit (days for day-based systems); 0: none
  long double shadowSpeed = 0;  // --shadow-speed in km/s; 0: none
};

// The name of a kind (eclipse, transit, occultation, mutual) and back.
std::optional<EventKind> EventKindNamed(const std::string& name);
std::string EventKindKey(EventKind kind);

// One file's inputs as the kind and the start values make them.
struct FileStarts {
  EvaluationInputs inputs;  // start values in the file's time system, as BeginEvaluation takes them
  std::array<bool, kParameterCount + 1> found{};  // start values found from the data
  FoundEvent event;         // the event the search found (hours), also when every start was given
  bool searched = false;    // a search ran
};

// The inputs of one file of measurements already read into `data` (times in hours): the kind's
// held parameters, the start values not given found from the data (unless builtin), the exposure's
// default sub-sample count for them. Throws StartValueError: a given t0 outside the data's time
// range (start.t0_outside [file, t0, from, to, unit]), no event found where start values are
// missing (start.no_event [file]), an ingress of the start geometry shorter than the spacing of
// the points without an exposure (start.ingress_short [file, ingress, spacing, unit]).
FileStarts StartsForFile(const EvaluationInputs& options, const KindOptions& kind, const DataSet& data);

// The echo's line on start values found from the data (start.found [names]); none when none was found.
std::optional<CoreMessage> FoundStartsNote(const FileStarts& starts);

// The hint after a failed fit whose start t0 lies away from the event the search found
// (start.event_elsewhere [t0, width, unit, given]); none when there is nothing to say.
std::optional<CoreMessage> EventElsewhereNote(const FileStarts& starts, const MeasurementSource& source);

// For kinds other than eclipse: the durations of every fit from the event geometry (right for any
// Rp), their means and spreads, in place of the eclipse formulas the campaign used.
void KindDurations(const KindOptions& kind, CampaignResults& results);

// One reported quantity of a kind over the fits: mean, spread, median and 16/84 % points.
struct KindQuantity {
  std::string key;    // the JSON's name
  long double mean = 0, spread = 0, median = 0, p16 = 0, p84 = 0;
  bool time = false;      // a time (in the file's time system), else a duration or a number
  bool duration = false;  // a duration in the file's span unit
};

// The kind's quantities of a finished campaign (times in the file's time system, durations in its
// span unit); empty for eclipse and without fits.
std::vector<KindQuantity> KindQuantities(const KindOptions& kind, const EvaluationInputs& inputs,
                                         const DataSet& data, const CampaignResults& results);

// The clock time of a time of the file's system, with the date where the system has one (the
// day-based systems, UT stamps with dates): the clock is UT, or BJD for BTJD and BKJD.
struct ClockParts {
  std::string scale, date, clock;  // clock "" for a time that is not finite
};
ClockParts ClockPartsOf(const MeasurementSource& source, long double value, long double spreadSpan);

// The JSON's "event" member (with its leading comma): kind, starts found, quantities.
std::string KindJson(const KindOptions& kind, const FileStarts& starts, const EvaluationInputs& inputs,
                     const DataSet& data, const CampaignResults& results);
