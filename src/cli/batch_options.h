// The options of `eclipsefit --batch`: parsing the command line (its arguments are bytes, kept as
// given) and checking every value, with the message that names the option; the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_methods.h"
#include "epoch_options.h"
#include "event_kinds.h"
#include "inputs_and_data.h"
#include "posterior_options.h"
#include "text_file.h"

// A command line that cannot be used; the message names the option or file and the problem.
class BatchOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BatchOptions {
  bool batch = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  // Output names; in the part after the last '/', "{name}" stands for the measurement file's name
  // without folder and ".csv", "{i}" for its position among the files, counted from 0. Folders are
  // taken as written.
  std::optional<std::string> result;
  std::optional<std::string> fits;
  std::optional<std::string> picture;
  // The figures: light curve with residuals, and the campaign's distributions (.png, .svg, .pdf).
  std::optional<std::string> figure;
  std::optional<std::string> corner;
  bool figureStart = false;  // the start model in the light-curve figure
  EvaluationInputs inputs;  // texts and converted values, with the prompts' defaults
  std::optional<std::uint64_t> seed;
  int threads = 0;
  int width = 1280, height = 1024;
  bool json = false;
  MethodSettings method;  // --method and --scale-errors; --noise and --audit
  std::vector<PriorOption> priors;     // --prior, in the file's units (converted per file)
  std::optional<std::string> samples;  // --samples: the posterior's draws as CSV
  // --kind, --starts, --period, --shadow-speed, and which start values were given.
  KindOptions kind;
  // --ephemeris and the epoch series' options; the timing table and the O-C figure of the run.
  EpochCommandLine epochs;
  std::optional<std::string> timings;
  std::optional<std::string> ocFigure;
};

// Parses and checks the arguments (without the program name). They are bytes, not necessarily
// UTF-8: file names and option values keep them exactly. Throws BatchOptionError.
BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments);

// Sets the program's language from --lang (before any "--") or else ECLIPSEFIT_LANG, German when
// neither is given; "" when that worked, else the refusal of the unknown language (naming the
// known ones), in the language of ECLIPSEFIT_LANG if that one is known.
std::string ChooseLanguage(const std::vector<std::string>& arguments);

// The help text of --help.
std::string BatchHelpText();

// A refusal of an option ("--option: problem"), shared with the output checks; the messages' other
// pieces (Quoted, Lower, EndsWith) are text_file.h's.
[[noreturn]] void Refuse(const std::string& option, const std::string& problem);
