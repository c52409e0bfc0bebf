// Batch mode's options of the error method posterior and the coverage audit: --noise white|ou,
// --prior NAME=MEAN±SIGMA (also NAME=MEAN+-SIGMA; Gaussian) and --prior NAME=LOW..HIGH (uniform),
// repeatable, in the file's time system and units (t0 a time of the file, its sigma a span in the
// file's unit; the other parameters in the units of their start values); --samples FILE.csv; and
// --audit K (any method). Each function returns the problem with a value ("" when it is taken),
// which the option parser says after the option's name.
#pragma once

#include <string>
#include <vector>

#include "error_method_types.h"
#include "event_kinds.h"
#include "inputs_and_data.h"

// One --prior as given: the parameter, its form and numbers in the file's units, the text.
struct PriorOption {
  int index = 0;
  bool gaussian = true;
  long double first = 0, second = 0;
  std::string text;
};

// --noise's value (cli.noise_unknown [value]).
std::string TakeNoiseValue(const std::string& value, PosteriorSettings& posterior);
// --audit's value, 1..1000 (cli.audit_range [value]).
std::string TakeAuditValue(const std::string& value, MethodSettings& method);
// One --prior's text: no "=" or no form (cli.prior_form), an unknown name (cli.not_parameter),
// numbers that are not numbers (cli.not_number), sigma not > 0 (cli.prior_sigma), low not below
// high (cli.prior_order).
std::string ParsePriorText(const std::string& text, PriorOption& prior);

// After every option: the priors (all of them, in order) and the combinations. --noise, --prior
// and --samples need --method posterior (cli.only_with_posterior), --samples a name ending in .csv
// (cli.samples_ending), --scale-errors does not go with posterior (cli.scale_errors_posterior); a
// prior on a parameter that is held (by --fix or the kind) or not varied (cli.prior_held [name]),
// a second prior on one parameter (cli.prior_twice [name]). The problem's option in `option`.
struct PosteriorOptionsGiven {
  std::vector<std::string> priorTexts;
  bool noise = false;
  const std::string* samples = nullptr;  // the name, when given
};
std::string CheckPosteriorOptions(const PosteriorOptionsGiven& given, const EvaluationInputs& inputs,
                                  const KindOptions& kind, const MethodSettings& method,
                                  std::vector<PriorOption>& priors, std::string& option);

// The priors of the options for a file read with `source`, in the model's units (t0 in hours).
std::vector<ModelPriorSpec> PriorsInHours(const std::vector<PriorOption>& priors, const MeasurementSource& source);
