// Batch mode's run of an epoch series (--ephemeris): the event's duration from every file's points
// folded on the ephemeris, each file's epochs evaluated one by one as files of their window's
// points, the epochs left out named; then the timing table (--timings), the refitted ephemeris in
// the result files, on the screen or as a JSON line, and the O-C figure (--oc-figure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch_options.h"
#include "file_evaluation.h"
#include "inputs_and_data.h"
#include "fit_campaign.h"

// Runs the series of the accepted files, each epoch through `evaluate`; the evaluations draw from
// seeds baseSeed, baseSeed + 1, ... in the order they run. Lowers `status` to what happened.
void RunEpochSeries(const BatchOptions& options, const std::vector<std::size_t>& accepted, std::uint64_t baseSeed,
                    const FileEvaluator& evaluate, int& status);
