// Batch mode's options of the error method posterior and the coverage audit: --noise white|ou,
// --prior NAME=MEAN±SIGMA (also NAME=MEAN+-SIGMA; Gaussian) and --prior NAME=LOW..HIGH (uniform),
// repeatable, in the file's time system and units (t0 a time of the file, its sigma a span in the
// file's unit; the other parameters in the units of their start values); --samples FILE.csv; and
// --audit K (any method).
#pragma once

#include <string>
#include <vector>

#include "batch_options.h"
#include "inputs_and_data.h"

// --noise's value into o.method.posterior.noise (refused: cli.noise_unknown [value]).
void TakeNoiseOption(const std::string& option, const std::string& value, BatchOptions& o);
// --audit's value (1..1000; cli.audit_range [value]).
void TakeAuditOption(const std::string& option, const std::string& value, BatchOptions& o);
// One --prior's text; refused with the option's name and the problem: no "=" or an unknown name
// (cli.prior_form, cli.not_parameter), numbers that are not numbers (cli.not_number), sigma not > 0
// (cli.prior_sigma), low not below high (cli.prior_order).
PriorOption ParsePriorOption(const std::string& option, const std::string& text);

// After every option: the priors (all of them, in order), and the combinations: --noise, --prior
// and --samples need --method posterior (cli.only_with_posterior), --scale-errors does not go with
// it (cli.scale_errors_posterior), a prior on a parameter that is held or not varied is refused
// (cli.prior_held [name]), two priors on one parameter too (cli.prior_twice [name]).
void FinishPosteriorOptions(const std::vector<std::string>& priorTexts, bool noiseGiven, BatchOptions& o);

// The priors of the options for a file read with `source`, in the model's units (t0 in hours).
std::vector<ModelPriorSpec> PriorsInHours(const std::vector<PriorOption>& priors, const MeasurementSource& source);
