// The evaluation core: one evaluation from its inputs, taken as values, to its results. The window
// (evaluation setup and run control) and the command line (batch mode) only gather the inputs, call
// these functions and present what they return; neither repeats what happens here.
//
//   BeginEvaluation     measurements, chi² log, result file with the echo of the inputs, start vector
//   ComputeEvaluation   campaign, then PresentEvaluation
//   PresentEvaluation   statistics, report (screen and result file) and plot of a finished campaign
//   FitMeasurements     one fit of the unmodified measurements with its covariance matrix
//   Percentile          order statistics of the per-fit results
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inputs_and_data.h"
#include "error_methods.h"
#include "fit_campaign.h"
#include "text_file.h"

// Shown on the title screen and by --version.
extern const char* const kVersionText;
// The chi² log, in the working directory: every evaluation creates it anew, its campaign appends
// the final chi².
extern const char* const kChi2LogFileName;
// The problem of a measurement file without a single point: it leaves nothing to fit.
extern const char* const kNoMeasurementPoints;

// Answers as the prompts take them (reals through ParseAnswerReal): a variation count above 1000
// runs 1000 fits; the answer "j" or "J" means yes.
std::int32_t CappedVariationCount(std::int32_t count);
bool YesAnswer(const std::string& answer);

// The result file name proposed for a measurement file: its bare name up to the first ".csv"
// followed by "res.txt" ("res.txt" when it has no ".csv"). The window's save dialog offers it; the
// command line takes it when no result file is given.
std::string ProposedResultFileName(const std::string& measurementFileName);

// The echo block of the inputs, as the result file receives it before the results.
std::vector<std::string> EchoLines(const EvaluationInputs& inputs);

// Starts an evaluation: reads the measurement file, opens the result file for appending (waiting
// while another evaluation writes it), creates the chi² log anew with its line "chi^2", copies the
// fluxes as measured, echoes the inputs (one block), builds the start parameter vector and selects
// the report's font. A refused file, a file without points, or a measurement file that is the chi²
// log or the result file itself throws MeasurementFileError before anything is written, and leaves
// the data set as it was; a result file or chi² log that cannot be written (AppendingProblem,
// ReplacingProblem) throws std::runtime_error, before anything is written too.
void BeginEvaluation(EvaluationInputs& inputs, DataSet& data, const std::string& chi2LogFileName,
                     TextFileWriter& resultFile);

struct DirectFitResult;

// The computation of a begun evaluation with its error method (error_methods.h): the direct fit
// (FitMeasurements: beside the campaign for mc without scaling, before it otherwise), the noise
// diagnostics of its residuals, the scaled flux errors when asked, the campaign of the method
// (RunMethodCampaign; messages to output), its statistics, the cleared screen with the report and
// the plot, the results block appended to output.resultFile, which is then closed. Returns the
// campaign's ok flag; `direct`, when given, receives the direct fit. inputs.variationCount becomes
// the number of fits the method runs (permutation: at most N - 1).
bool ComputeEvaluation(EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                       const EvaluationOutput& output, const std::string& chi2LogFileName,
                       CampaignResults& results, const CampaignOptions& options = {},
                       const MethodSettings& method = {}, DirectFitResult* direct = nullptr);

// The campaign of an error method after the direct fit of the same data set: results.noise with the
// diagnostics of the direct fit's residuals and the method; with method.scaleErrors the flux errors
// of `data` and the direct fit's chi² and errors scaled by ErrorScaleFactor; then RunFitCampaign, for
// ar and permutation on the method's copies from the direct fit's parameters. Without a usable
// direct fit or noise model those two run no fit: the reason and "fehlgeschlagen!" go to the console
// and the result file, and the chi² log keeps only its heading.
bool RunMethodCampaign(EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                       const EvaluationOutput& output, const std::string& chi2LogFileName,
                       CampaignResults& results, const CampaignOptions& options,
                       const MethodSettings& method, DirectFitResult& direct);

// The noise diagnostics for an evaluation whose campaign ran on its own (the window): the direct fit
// and DiagnoseResiduals into results.noise (method mc).
void DiagnoseNoise(const EvaluationInputs& inputs, const DataSet& data, CampaignResults& results);

// What follows a finished campaign: its statistics, the cleared screen with the report and the plot,
// the results block appended to resultFile, which is then closed. The window runs the campaign on a
// thread of its own and calls this when it has finished.
void PresentEvaluation(const EvaluationInputs& inputs, const DataSet& data,
                       CampaignResults& results, TextFileWriter& resultFile);

// The fit of the unmodified measurements, from the start values with the same free parameters as
// the campaign, iterated until a nearly undamped step lowers chi² by less than 1e-10 of it (or no
// step is accepted any more), then the covariance matrix. Uses neither the campaign's random numbers
// nor its results. Errors are the square roots of the covariance diagonal (the flux errors taken
// as true one-sigma errors), 0 for a fixed parameter; a correlation is NaN where a parameter is
// fixed. When `ok` is false (singular matrix, no convergence) errors and correlations are NaN.
struct DirectFitResult {
  bool ok = false;
  long double chi2 = 0;
  ParameterVector parameters;
  ParameterVector errors;
  Matrix correlation{};  // [i][j], i and j 1..8 in parameter order
  std::vector<std::string> messages;  // the fitter's message lines, if any
};

// Maximum number of MRQMIN calls of the direct fit.
constexpr int kDirectFitMaxCalls = 2000;

DirectFitResult FitMeasurements(const EvaluationInputs& inputs, const DataSet& data);

// The q-quantile (0 <= q <= 1) of values sorted ascending, by linear interpolation between the
// order statistics: position h = (n - 1) q, value x[floor h] + (h - floor h) (x[floor h + 1] -
// x[floor h]) (numpy's default). NaN for no values.
long double Percentile(const std::vector<long double>& sorted, long double q);

// Median, 16th and 84th percentile of the defined values among values[1..count].
struct Quantiles {
  long double median, p16, p84;
};
Quantiles QuantilesOf(const long double* values, int count);
