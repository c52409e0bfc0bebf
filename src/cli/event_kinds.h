// Batch mode's side of the event kinds (the kinds themselves and the start values found from the
// data are the core's, event_starts.h): the options --kind, --starts, --period and --shadow-speed,
// the report's lines of a kind, the figure's texts, the hint on an event found elsewhere.
//
// The words are the catalogue's: this file builds message ids and the numbers' texts only.
#pragma once

#include <string>
#include <vector>

#include "event_starts.h"

// --kind, --starts, --period and --shadow-speed (the last two positive reals; they need --kind
// transit or occultation, which the parser takes first). Returns the problem with the value, ""
// when it is taken.
std::string TakeKindValue(const std::string& option, const std::string& value, KindOptions& kind);

// The hint after a failed fit whose start t0 lies away from the event the search found; "" when
// there is nothing to say.
std::string EventElsewhereLine(const FileStarts& starts, const MeasurementSource& source);

// The report's lines of the kind (a heading and one line per quantity), the same for the screen
// and the result file; empty for eclipse.
std::vector<std::string> KindReportLines(const KindOptions& kind, const EvaluationInputs& inputs,
                                         const DataSet& data, const CampaignResults& results);

// The light-curve figure's title and subtitle of the kind; both "" for eclipse.
struct KindFigureTexts {
  std::string title, subtitle;
  std::string axisTitle;  // the time axis in the file's unit
};
KindFigureTexts KindFigure(const KindOptions& kind, const EvaluationInputs& inputs, const DataSet& data,
                           const CampaignResults& results);
