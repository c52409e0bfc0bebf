// The options of --batch: the parser's table, the checks of every value, the raw bytes of the
// arguments, the help text.
#include "batch_options.h"

#include <QCommandLineParser>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <regex>

#include "column_options.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "exposure.h"
#include "kern_graf.h"
#include "language.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"
#include "windows1252.h"

// Does not return, so the checks below need no else branch: code after a call to it may rely on
// the condition having been met. The text begins with the option, as in "--count: ...".
[[noreturn]] void Refuse(const std::string& option, const std::string& problem) {
  throw BatchOptionError("--" + option + ": " + problem);
}

namespace {

constexpr int kMinWidth = 640, kMinHeight = 480;

std::int32_t PositiveInteger(const std::string& option, const std::string& text) {
  std::int32_t value = 0;
  if (ParseInteger(text, value) != 0)
    Refuse(option, Text(OverflowsInteger(text) ? Say("cli.integer_too_large", {{"value", Quoted(text)}, {"largest", "2147483647"}})
                                               : Say("cli.not_integer", {{"value", Quoted(text)}})));
  if (value < 1) Refuse(option, Text(Say("cli.below_one", {{"value", Quoted(text)}})));
  return value;
}

// Whether a number's digits before its exponent are all zero (then it is 0 whatever the exponent).
bool ZeroDigits(const std::string& text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

// Every real an option takes goes through here. The computation holds extended reals, but the
// result file, the JSON and the fits file write doubles: a value beyond the largest double would
// be written as null, and a non-zero one below the smallest normal double as 0 or with digits
// lost, so such values are refused like a typing error.
void RefuseOutsideDoubles(const std::string& option, const std::string& text, long double value) {
  char largest[32], smallest[32];
  *std::to_chars(largest, largest + sizeof largest - 1, std::numeric_limits<double>::max()).ptr = '\0';
  *std::to_chars(smallest, smallest + sizeof smallest - 1, std::numeric_limits<double>::min()).ptr = '\0';
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<double>::max())
    Refuse(option, Text(Say("cli.too_large", {{"value", Quoted(text)}, {"largest", largest}})));
  if (std::fabs(value) < std::numeric_limits<double>::min() && (value != 0 || !ZeroDigits(text)))
    Refuse(option, Text(Say("cli.too_small", {{"value", Quoted(text)}, {"smallest", smallest}})));
}

// A real read by `parse` (ParseReal or ParseAnswerReal); false for text that is no number. A
// number too large even for an extended real is refused as too large rather than as no number.
bool CheckedReal(const std::string& option, const std::string& text, long double& value,
                 int (*parse)(const std::string&, long double&)) {
  const int problem = parse(text, value);
  if (problem != 0) {
    // The syntax was whole (the error lies past the end, after a digit): the value overflowed.
    const bool overflow = static_cast<std::size_t>(problem) == text.size() + 1 && !text.empty() &&
                          std::isdigit(static_cast<unsigned char>(text.back()));
    if (!overflow) return false;
    value = std::numeric_limits<long double>::infinity();
  }
  RefuseOutsideDoubles(option, text, value);
  return true;
}

long double Real(const std::string& option, const std::string& text) {
  long double value = 0;
  if (!CheckedReal(option, text, value, ParseAnswerReal)) Refuse(option, Text(Say("cli.not_number", {{"value", Quoted(text)}})));
  return value;
}

std::string Answer(const std::string& option, const std::string& text) {
  if (!IsAnswer(text)) Refuse(option, Text(Say("cli.not_answer", {{"value", Quoted(text)}})));
  return text;
}

std::uint64_t Seed(const std::string& option, const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    Refuse(option, Text(Say("cli.not_seed", {{"value", Quoted(text)}})));
  return value;
}

void Size(const std::string& option, const std::string& text, int& width, int& height) {
  static const std::regex form("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, form))
    Refuse(option, Text(Say("cli.size_form", {{"value", Quoted(text)}})));
  width = std::stoi(match[1]);
  height = std::stoi(match[2]);
  if (width < kMinWidth || width > kImageWidth || height < kMinHeight || height > kImageHeight)
    Refuse(option, Text(Say("cli.size_range", {{"value", Quoted(text)},
                                               {"least", IntegerText(kMinWidth) + "x" + IntegerText(kMinHeight)},
                                               {"most", IntegerText(kImageWidth) + "x" + IntegerText(kImageHeight)}})));
}

// T1,T2 with T1 < T2, "." as decimal separator (the "," separates the two).
void TimeWindow(const std::string& option, const std::string& text, MeasurementReadOptions& read) {
  const std::size_t comma = text.find(',');
  long double from = 0, to = 0;
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos ||
      !CheckedReal(option, text.substr(0, comma), from, ParseReal) ||
      !CheckedReal(option, text.substr(comma + 1), to, ParseReal))
    Refuse(option, Text(Say("cli.window_form", {{"value", Quoted(text)}})));
  if (!(from < to)) Refuse(option, Text(Say("cli.window_order", {{"value", Quoted(text)}})));
  read.window = true;
  read.windowFrom = from;
  read.windowTo = to;
}

// ---------------------------------------------------------------- bytes and UTF-8

// A command-line argument as the parser's text. Arguments are bytes: well-formed UTF-8 becomes
// its characters, any other byte b the lone surrogate U+DC00 + b, which no well-formed UTF-8
// gives. RawArgument turns the text back into the very bytes, so a file name in Latin-1 still
// names its file.
QString ArgumentText(const std::string& bytes) {
  QString text;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    // A length of 0 means that no well-formed sequence starts here. One byte is then consumed and
    // the next position tried afresh, so a stray byte does not swallow the characters after it.
    const std::size_t length = Utf8SequenceAt(bytes, at, c);
    if (length == 0) {
      // For example byte 0xE4, an "ä" in Latin-1, becomes U+DCE4. Bytes below 0x80 are UTF-8 by
      // themselves, so this branch yields U+DC80 to U+DCFF, the range RawArgument looks for.
      text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
    } else {
      text += QString::fromUcs4(&c, 1);
      at += length;
    }
  }
  return text;
}

// Reverses ArgumentText. Text that came through the parser has to pass through here before it is
// used as a file name or value, or stray bytes would not come back as they were typed.
std::string RawArgument(const QString& text) {
  std::string bytes;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t unit = text[k].unicode();
    // A low surrogate of a proper pair does not reach this test, because the branch below consumes
    // both halves at once. What arrives here is a lone one and stands for a single byte.
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - 0xDC00);
    } else {
      // A character beyond U+FFFF takes two units and must be converted as a whole, since half a
      // pair has no UTF-8 form. U+1F600, for example, is D83D DE00: length is 2, and k moves on by
      // one more than the loop's own step.
      const qsizetype length = QChar::isHighSurrogate(unit) && k + 1 < text.size() ? 2 : 1;
      bytes += text.mid(k, length).toStdString();
      k += length - 1;
    }
  }
  return bytes;
}

// ---------------------------------------------------------------- the options

struct Option;
// Checks an option's value, refusing it with a message that names the option, and stores it in
// its field. It runs for every option, given or not (value nullptr), so that a default text is
// converted and checked like a typed one.
using TakeOption = void (*)(const Option& option, const std::string* value, BatchOptions& options);

// One option of --batch. Adding one is a row here and a field of BatchOptions.
struct Option {
  const char* name;   // without "--"
  CoreMessage usage;  // the help's left column; no id: shown in the line of the option before
  CoreMessage help;   // the help's right column; "\n" begins a continuation line
  // False makes the option a plain flag. Its take function then gets a pointer to an empty text
  // when the flag is given, so it must test the pointer and not the text.
  bool takesValue;
  TakeOption take;
  // The field of an output file name. Output names are taken after every other option; an empty
  // one is refused after that.
  std::optional<std::string> BatchOptions::*outputName = nullptr;
};

template <int kIndex>
void TakeStartValue(const Option& option, const std::string* value, BatchOptions& o) {
  EvaluationInputs& in = o.inputs;
  if (value) in.startValueTexts[kIndex] = *value;
  in.startValues[kIndex] = Real(option.name, in.startValueTexts[kIndex]);
  o.kind.given[kIndex] = value != nullptr;
}

void TakeEpochOption(const Option& option, const std::string* value, BatchOptions& o) {
  if (const std::string problem = value ? TakeEpochValue(option.name, option.takesValue ? *value : "", o.epochs) : "";
      !problem.empty()) Refuse(option.name, problem);
}

void TakeKindOption(const Option& option, const std::string* value, BatchOptions& o) {
  if (!value) return;
  const std::string problem = TakeKindValue(option.name, *value, o.kind);
  if (!problem.empty()) Refuse(option.name, problem);
}

// Whether a duration's text ends in one of the units s, min, h, d.
bool HasTimeUnit(const std::string& text) {
  std::string end = text;
  while (!end.empty() && end.back() == ' ') end.pop_back();
  return !end.empty() && (end.back() == 's' || end.back() == 'h' || end.back() == 'd' || EndsWith(end, "min"));
}

void TakeExposure(const Option& option, const std::string* value, BatchOptions& o) {
  if (!value) return;
  EvaluationInputs& in = o.inputs;
  if (HasTimeUnit(*value)) {
    // With its unit: converted into hours, the fit's unit, whatever the file's time system.
    long double hours = 0;
    const std::string problem = ParseDuration(*value, TimeUnit::kHour, TimeUnit::kHour, hours);
    if (!problem.empty()) Refuse(option.name, Text(Say("option.duration_invalid", {{"problem", problem}})));
    RefuseOutsideDoubles(option.name, *value, hours);
    if (CheckExposure(hours))
      Refuse(option.name, Text(Say("option.exposure_not_positive", {{"value", Quoted(*value)}})));
    in.exposureText = *value;
    in.exposureHasUnit = true;
    in.exposureHours = hours;
    in.model.exposure = hours;
    return;
  }
  const long double exposure = Real(option.name, *value);
  if (CheckExposure(exposure)) Refuse(option.name, Text(Say("option.exposure_not_positive", {{"value", Quoted(*value)}})));
  in.exposureText = *value;
  in.model.exposure = exposure;
}

// Runs after the start values and --exposure: the count chosen from the start values' ingress
// duration unless one is given.
void TakeSupersample(const Option& option, const std::string* value, BatchOptions& o) {
  EvaluationInputs& in = o.inputs;
  if (value && in.exposureText.empty()) Refuse(option.name, Text(Say("cli.only_with_exposure")));
  if (in.exposureText.empty()) return;
  if (value) {
    const std::int32_t count = PositiveInteger(option.name, *value);
    if (const std::optional<CoreMessage> problem = CheckSupersample(count)) {
      if (problem->id == "check.supersample_too_large")
        Refuse(option.name, Text(Say("option.supersample_too_large",
                                     {{"value", Quoted(*value)}, {"most", IntegerText(kMaxSupersample)}})));
      Refuse(option.name, Text(Say("option.supersample_even", {{"value", Quoted(*value)}})));
    }
    in.model.supersample = count;
    in.supersampleGiven = true;
  } else {
    in.ingressDuration = IngressDuration(in.startValues);
    in.model.supersample = DefaultSupersample(in.model.exposure, in.ingressDuration);
  }
}

// "u1,u2": the coefficients of the quadratic law, refused when not finite or when the profile turns
// negative anywhere on the body (CheckLimbDarkening).
void TakeLimbDarkening(const Option& option, const std::string* value, BatchOptions& o) {
  if (!value) return;
  const std::size_t comma = value->find(',');
  if (comma == std::string::npos || value->find(',', comma + 1) != std::string::npos)
    Refuse(option.name, Text(Say("cli.ld_form", {{"value", Quoted(*value)}})));
  const long double u1 = Real(option.name, value->substr(0, comma));
  const long double u2 = Real(option.name, value->substr(comma + 1));
  if (const std::optional<CoreMessage> problem = CheckLimbDarkening(u1, u2)) {
    if (problem->id == "check.limb_darkening_not_finite")
      Refuse(option.name, Text(Say("option.limb_darkening_not_finite", {{"value", Quoted(*value)}})));
    Refuse(option.name, Text(Say("option.limb_darkening_negative", {{"value", Quoted(*value)}})));
  }
  o.inputs.limbDarkeningText = *value;
  o.inputs.model.u1 = u1;
  o.inputs.model.u2 = u2;
}

// --fix NAMES: the parameters held at their start values, comma-separated, in any case.
void TakeHeld(const Option& option, const std::string* value, BatchOptions& o) {
  o.inputs.held = {};
  if (!value) return;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = value->find(',', from);
    std::string name = value->substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    int index = 0;
    for (int j = 1; j <= kParameterCount; ++j)
      if (Lower(name) == LowerParameterName(j)) index = j;
    if (index == 0)
      Refuse(option.name, Text(Say("cli.not_parameter", {{"value", Quoted(name)}})));
    o.inputs.held[index] = true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

void Taken(const std::string& option, const std::string& problem) { if (!problem.empty()) Refuse(option, problem); }
void TakeOutputName(const Option& option, const std::string* value, BatchOptions& o) {
  if (value) o.*option.outputName = *value;
}

// A figure's name ends in .png, .svg or .pdf.
void TakeFigureName(const Option& option, const std::string* value, BatchOptions& o) {
  TakeOutputName(option, value, o);
  if (!value) return;
  const std::string lower = Lower(*value);
  if (!EndsWith(lower, ".png") && !EndsWith(lower, ".svg") && !EndsWith(lower, ".pdf"))
    Refuse(option.name, Text(Say("cli.figure_ending", {{"value", Quoted(*value)}})));
}

const Option kOptions[] = {
    {"result", Say("usage.result"), Say("help.result"), true,
     TakeOutputName, &BatchOptions::result},
    {"count", Say("usage.count"), Say("help.count"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       EvaluationInputs& in = o.inputs;
       if (value) in.variationCountText = *value;
       in.variationCount = CappedVariationCount(PositiveInteger(option.name, in.variationCountText));
     }},
    {"factor", Say("usage.factor"), Say("help.factor"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       EvaluationInputs& in = o.inputs;
       if (value) in.errorMagnificationText = *value;
       in.errorMagnificationFactor = Real(option.name, in.errorMagnificationText);
       // As at the prompt: 0 leaves no usable flux error; a negative factor counts by its magnitude.
       if (in.errorMagnificationFactor == 0 || !std::isfinite(in.errorMagnificationFactor))
         Refuse(option.name, Text(Say("cli.factor_zero", {{"value", Quoted(in.errorMagnificationText)}})));
     }},
    {"kind", Say("usage.kind"), Say("help.kind"), true, TakeKindOption},
    {"starts", Say("usage.starts"), Say("help.starts"), true, TakeKindOption},
    {"period", Say("usage.period"), Say("help.period"), true, TakeKindOption},
    {"shadow-speed", Say("usage.shadow_speed"), Say("help.shadow_speed"), true, TakeKindOption},
    {"ephemeris", Say("usage.ephemeris"), Say("help.ephemeris", {{"epoch", "{epoch}"}}), true, TakeEpochOption},
    {"epoch-window", Say("usage.epoch_window"), Say("help.epoch_window"), true, TakeEpochOption},
    {"secondary", Say("usage.secondary"), Say("help.secondary"), false, TakeEpochOption},
    {"secondary-phase", Say("usage.secondary_phase"), Say("help.secondary_phase"), true, TakeEpochOption},
    {"shared-shape", Say("usage.shared_shape"), Say("help.shared_shape"), false, TakeEpochOption},
    // The start values, in the prompts' order.
    {"t0", Say("usage.t0"), Say("help.t0"), true, TakeStartValue<kT0>},
    {"v", {}, {}, true, TakeStartValue<kV>},
    {"p", {}, {}, true, TakeStartValue<kP>},
    {"rp", {}, {}, true, TakeStartValue<kRp>},
    {"fs", {}, {}, true, TakeStartValue<kFs>},
    {"fp", {}, {}, true, TakeStartValue<kFp>},
    {"m", {}, {}, true, TakeStartValue<kM>},
    {"a", {}, {}, true, TakeStartValue<kA>},
    {"columns", Say("usage.columns"), Say("help.columns"),
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::string problem = ColumnsProblem(*value, Quoted(*value), o.inputs.read);
       if (!problem.empty()) Refuse(option.name, problem);
     }},
    {"time", Say("usage.time"), Say("help.time"),
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::optional<TimeSystem> system = TimeSystemNamed(*value);
       if (!system)
         Refuse(option.name, Text(Say("cli.time_unknown", {{"value", Quoted(*value)}})));
       o.inputs.read.timeSystem = *system;
       o.inputs.read.timeSystemGiven = true;
     }},
    {"window", Say("usage.window"), Say("help.window"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) TimeWindow(option.name, *value, o.inputs.read);
     }},
    {"flux", Say("usage.flux"), Say("help.flux"),
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       if (*value != "pdcsap" && *value != "sap") Refuse(option.name, Text(Say("cli.flux_unknown", {{"value", Quoted(*value)}})));
       o.inputs.read.sapFlux = *value == "sap";
     }},
    {"magnitudes", Say("usage.magnitudes"), Say("help.magnitudes"), false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.inputs.read.magnitudes = value != nullptr; }},
    {"vary-slope", Say("usage.vary_slope"), Say("help.vary_slope"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       o.inputs.slopeAnswer = value ? Answer(option.name, *value) : YesText();
       o.inputs.varySlope = IsYes(o.inputs.slopeAnswer);
     }},
    {"vary-quadratic", Say("usage.vary_quadratic"), Say("help.vary_quadratic"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       o.inputs.quadraticAnswer = value ? Answer(option.name, *value) : YesText();
       o.inputs.varyQuadratic = IsYes(o.inputs.quadraticAnswer);
     }},
    {"exposure", Say("usage.exposure"), Say("help.exposure"),
     true, TakeExposure},
    {"supersample", Say("usage.supersample"), Say("help.supersample"),
     true, TakeSupersample},
    {"ld", Say("usage.ld"), Say("help.ld"),
     true, TakeLimbDarkening},
    {"fix", Say("usage.fix"), Say("help.fix"),
     true, TakeHeld},
    {"seed", Say("usage.seed"), Say("help.seed"),
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.seed = Seed(option.name, *value);
     }},
    {"threads", Say("usage.threads"), Say("help.threads"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.threads = PositiveInteger(option.name, *value);
     }},
    {"picture", Say("usage.picture"), Say("help.picture"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       TakeOutputName(option, value, o);
       if (!value) return;
       const std::string lower = Lower(*value);
       if (!EndsWith(lower, ".gif") && !EndsWith(lower, ".png"))
         Refuse(option.name, Text(Say("cli.picture_ending", {{"value", Quoted(*value)}})));
     },
     &BatchOptions::picture},
    {"figure", Say("usage.figure"), Say("help.figure"), true, TakeFigureName, &BatchOptions::figure},
    {"figure-start", Say("usage.figure_start"), Say("help.figure_start"), false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.figureStart = value != nullptr; }},
    {"corner", Say("usage.corner"), Say("help.corner"), true, TakeFigureName, &BatchOptions::corner},
    {"size", Say("usage.size"), Say("help.size"), true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) Size(option.name, *value, o.width, o.height);
     }},
    {"fits", Say("usage.fits"), Say("help.fits"), true, TakeOutputName,
     &BatchOptions::fits},
    {"timings", Say("usage.timings"), Say("help.timings"), true, TakeOutputName,
     &BatchOptions::timings},
    {"oc-figure", Say("usage.oc_figure"), Say("help.oc_figure"), true, TakeFigureName, &BatchOptions::ocFigure},
    {"method", Say("usage.method"), Say("help.method"),
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::optional<ErrorMethod> method = ErrorMethodNamed(*value);
       if (!method) Refuse(option.name, Text(Say("cli.method_unknown", {{"value", Quoted(*value)}})));
       o.method.method = *method;
     }},
    {"scale-errors", Say("usage.scale_errors"), Say("help.scale_errors"), false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.method.scaleErrors = value != nullptr; }},
    {"noise", Say("usage.noise"), Say("help.noise"), true, [](const Option& op, const std::string* v, BatchOptions& o) { Taken(op.name, v ? TakeNoiseValue(*v, o.method.posterior) : ""); }},
    {"prior", Say("usage.prior"), Say("help.prior"), true, [](const Option&, const std::string*, BatchOptions&) {}},  // all values below
    {"samples", Say("usage.samples"), Say("help.samples"), true, TakeOutputName, &BatchOptions::samples},
    {"audit", Say("usage.audit"), Say("help.audit"), true, [](const Option& op, const std::string* v, BatchOptions& o) { Taken(op.name, v ? TakeAuditValue(*v, o.method) : ""); }},
    {"json", Say("usage.json"), Say("help.json"), false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.json = value != nullptr; }},
    // Chosen before the parsing (ChooseLanguage), so that every refusal is in the language; the
    // JSON's inputs name it when it is not the default.
    {"lang", Say("usage.lang"), Say("help.lang"), true,
     [](const Option&, const std::string*, BatchOptions& o) {
       if (CurrentLanguage() != Language::kGerman) o.inputs.language = LanguageCode(CurrentLanguage());
     }},
};

// The options' part of the help: usage, then the text from the 25th column on (on a line of its
// own below a usage too long for the column).
std::string OptionsHelp() {
  const std::string indent(24, ' ');
  std::string text;
  for (const Option& option : kOptions) {
    if (option.usage.id.empty()) continue;
    const std::string usage = "  " + Text(option.usage);
    text += usage + (usage.size() + 2 <= indent.size() ? std::string(indent.size() - usage.size(), ' ')
                                                        : "\n" + indent);
    for (const char c : Text(option.help)) text += c == '\n' ? "\n" + indent : std::string(1, c);
    text += "\n";
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------- parsing

std::string ChooseLanguage(const std::vector<std::string>& arguments) {
  std::optional<std::string> given;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& a = arguments[k];
    if (a == "--") break;
    for (const std::string form : {"-lang", "--lang"}) {
      if (a == form && k + 1 < arguments.size()) given = arguments[k + 1];
      if (a.compare(0, form.size() + 1, form + "=") == 0) given = a.substr(form.size() + 1);
    }
  }
  const std::optional<Language> environment = LanguageOfEnvironment();
  if (environment) SetLanguage(*environment);
  if (given) {
    const std::optional<Language> chosen = LanguageOfCode(*given);
    if (!chosen) return "--lang: " + Text(Say("cli.language_unknown", {{"value", Quoted(*given)}, {"known", KnownLanguageCodes()}}));
    SetLanguage(*chosen);
    return "";
  }
  if (!environment) {
    const char* value = std::getenv("ECLIPSEFIT_LANG");
    return Text(Say("cli.environment_language_unknown", {{"value", Quoted(value)}, {"known", KnownLanguageCodes()}}));
  }
  return "";
}

BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  auto valued = [&parser](const char* name) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("x")));
  };
  auto flag = [&parser](QStringList names) { parser.addOption(QCommandLineOption(names)); };
  flag({QStringLiteral("batch")});
  flag({QStringLiteral("help"), QStringLiteral("h")});
  flag({QStringLiteral("version")});
  for (const Option& option : kOptions) {
    if (option.takesValue) {
      valued(option.name);
    } else {
      flag({QString::fromLatin1(option.name)});
    }
  }

  QStringList list{QStringLiteral("eclipsefit")};
  for (const std::string& a : arguments) list << ArgumentText(a);
  if (!parser.parse(list)) {
    // The arguments before "--" (after it, every argument is a file) as typed, for the messages:
    // the one that gives option `name` with one or two dashes, alone or with "=" and a value.
    auto typed = [&arguments](const std::string& name, bool withValue) -> std::optional<std::string> {
      for (const std::string& a : arguments) {
        if (a == "--") break;
        for (const std::string& form : {"-" + name, "--" + name}) {
          if (!withValue && a == form) return a;
          if (a.compare(0, form.size() + 1, form + "=") == 0) return a;
        }
      }
      return std::nullopt;
    };
    if (!parser.unknownOptionNames().isEmpty()) {
      const std::string name = RawArgument(parser.unknownOptionNames().front());
      const std::string shown = typed(name, false).value_or((name.size() == 1 ? "-" : "--") + name);
      throw BatchOptionError(Text(Say("cli.unknown_option", {{"option", Quoted(shown)}, {"name", ShownName(shown)}})));
    }
    // A flag written with "=" and a value: the parser's refusal would read as if it wanted one.
    std::vector<std::string> flags = {"batch", "help", "h", "version"};
    for (const Option& option : kOptions)
      if (!option.takesValue) flags.push_back(option.name);
    for (const std::string& flag : flags)
      if (const std::optional<std::string> given = typed(flag, true))
        throw BatchOptionError(Text(Say("cli.flag_with_value", {{"option", Quoted((flag.size() == 1 ? "-" : "--") + flag)},
                                                                {"value", Quoted(*given)}})));
    // The only other refusal is an option without its value: the parser names it in quotes.
    static const std::regex quoted("'([^']*)'");
    const std::string error = RawArgument(parser.errorText());
    std::smatch match;
    const std::string name = std::regex_search(error, match, quoted) ? match[1].str() : error;
    throw BatchOptionError(Text(Say("cli.value_missing", {{"option", Quoted(name)}})));
  }

  BatchOptions o;
  auto isSet = [&parser](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
  auto value = [&parser](const char* name) { return RawArgument(parser.value(QString::fromLatin1(name))); };
  o.batch = isSet("batch");
  o.help = isSet("help");
  o.version = isSet("version");
  for (const QString& file : parser.positionalArguments()) o.files.push_back(RawArgument(file));
  if (o.help || o.version) return o;
  if (!o.batch) throw BatchOptionError(Text(Say("cli.batch_missing")));
  if (o.files.empty()) throw BatchOptionError(Text(Say("cli.no_file")));

  // Every value first, in the table's order; then the output names, each checked for its form;
  // last, that none of them is empty.
  auto take = [&](const Option& option) {
    const std::string text = isSet(option.name) ? value(option.name) : std::string();
    option.take(option, isSet(option.name) ? &text : nullptr, o);
  };
  for (const Option& option : kOptions) if (option.outputName == nullptr) take(option);
  for (const Option& option : kOptions) if (option.outputName != nullptr) take(option);
  for (const Option& option : kOptions)
    if (option.outputName != nullptr && (o.*option.outputName) && (o.*option.outputName)->empty())
      Refuse(option.name, Text(Say("cli.empty_name")));
  PosteriorOptionsGiven posterior{{}, isSet("noise"), o.samples ? &*o.samples : nullptr};
  for (const QString& text : parser.values(QStringLiteral("prior"))) posterior.priorTexts.push_back(RawArgument(text));
  std::string at;  // the option of the problem
  Taken(at, CheckPosteriorOptions(posterior, o.inputs, o.kind, o.method, o.priors, at));
  if (o.figureStart && !o.figure) Refuse("figure-start", Text(Say("cli.only_with_figure")));
  if (o.kind.kind == EventKind::kTransit && o.kind.given[kFs]) Refuse("fs", Text(Say("option.fs_with_transit")));
  if (const auto problem = EpochOptionsProblem(o.epochs, {o.kind.given[kT0], o.kind.builtinStarts, o.timings.has_value(),
                                                          o.ocFigure.has_value(), o.picture, o.figure, o.corner,
                                                          o.samples}))
    Refuse(problem->first, problem->second);
  return o;
}

// The help's "{name}" and "{i}" are the output names' own placeholders, written as they are.
std::string BatchHelpText() {
  return Text(Say("help.text", {{"options", OptionsHelp()}, {"name", "{name}"}, {"i", "{i}"}}));
}
