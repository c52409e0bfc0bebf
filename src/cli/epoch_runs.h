// Batch mode's run of an epoch series (--ephemeris): the event's duration from every file's points
// folded on the ephemeris, each file's epochs evaluated one by one as files of their window's
// points, the epochs left out named; then the timing table (--timings), the refitted ephemeris in
// the result files, on the screen or as a JSON line, and the O-C figure (--oc-figure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "batch_options.h"
#include "file_evaluation.h"
#include "inputs_and_data.h"
#include "fit_campaign.h"
#include "time_system.h"

// One file's points, in its time system.
struct FilePoints {
  TimeSystem system = TimeSystem::kHours;
  std::vector<long double> times, fluxes, errors;
  bool errorsGiven = false;
};

// The points of a file as read.
FilePoints PointsOf(const DataSet& data);

// Runs the series of the accepted files, each epoch through `evaluate`; `points` holds each
// accepted file's points. The evaluations draw from seeds baseSeed, baseSeed + 1, ... in the order
// they run. Lowers `status` to what happened.
void RunEpochSeries(const BatchOptions& options, const std::vector<std::size_t>& accepted,
                    std::map<std::size_t, FilePoints> points, std::uint64_t baseSeed, const FileEvaluator& evaluate,
                    int& status);
