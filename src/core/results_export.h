// The results for programs: one evaluation as a JSON object and the per-fit results as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inputs_and_data.h"
#include "parameter_names.h"
#include "evaluation_core.h"
#include "fit_campaign.h"

// Key names of the JSON, shared with the summary of a cluster run, which reads them back.
namespace json_key {
inline constexpr char kFile[] = "file";
inline constexpr char kCompletedFits[] = "completedFits";
inline constexpr char kFailure[] = "failure";
inline constexpr char kReducedChi2[] = "reducedChi2";
inline constexpr char kParameters[] = "parameters";
inline constexpr char kDurations[] = "durations";
inline constexpr const char* kDurationNames[] = {"tE", "tD", "FWHM"};
// The statistics of each parameter and duration.
inline constexpr const char* kStatisticNames[] = {"mean", "spread", "median", "p16", "p84"};
}  // namespace json_key

// A JSON number: 17 significant digits of the value as a double; null when not finite.
std::string JsonNumber(long double x);

// Puts `member` (its text with the comma in front) into the JSON object `object` (one line, with
// or without its line end) before the object's closing brace.
void InsertJsonMember(std::string& object, const std::string& member);

// Per-fit results as CSV: the header, then one line per completed fit. Times in a system other
// than hours add t0 in that system and the day start (columns t0_jd, dayStart_jd and the like).
std::string FitsCsv(const CampaignResults& results, const MeasurementSource& source = {});

// The posterior's draws as CSV (method posterior): the header k,t0,v,p,Rp,Fs,Fp,m,a and the noise
// parameters (s; A, tau for ou), then one line per draw after the burn-in, thinned; t0 and tau in
// hours, and with times in another system t0 in that one too (t0_jd and the like); CR LF line
// ends (the text is ASCII, so the same bytes in Windows-1252).
std::string SamplesCsv(const PosteriorFindings& posterior, const MeasurementSource& source = {});

// The JSON object of one evaluation, on one line without its line end. `failure` holds the
// campaign's message lines and `directFitReason` the text of DirectFitReason, as written.
std::string EvaluationJson(const EvaluationInputs& inputs, std::uint64_t seed, const DataSet& data,
                           const CampaignResults& results, const std::vector<std::string>& failure,
                           const DirectFitResult& direct, const std::string& directFitReason);
