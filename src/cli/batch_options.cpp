// The options of --batch: the parser's table, the checks of every value, the raw bytes of the
// arguments, the help text.
#include "batch_options.h"

#include <QCommandLineParser>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

#include "column_options.h"
#include "evaluation.h"
#include "evaluation_core.h"
#include "exposure.h"
#include "kern_graf.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"
#include "windows1252.h"

std::string Quoted(const std::string& text) { return "\"" + ShownName(text) + "\""; }

[[noreturn]] void Refuse(const std::string& option, const std::string& problem) {
  throw BatchOptionError("--" + option + ": " + problem);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

namespace {

constexpr int kMinWidth = 640, kMinHeight = 480;

std::int32_t PositiveInteger(const std::string& option, const std::string& text) {
  std::int32_t value = 0;
  if (ParseInteger(text, value) != 0) Refuse(option, Quoted(text) + " ist keine ganze Zahl");
  if (value < 1) Refuse(option, Quoted(text) + " ist kleiner als 1");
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
    Refuse(option, Quoted(text) + " ist dem Betrag nach größer als " + largest +
                       ", die größte Zahl, die die Ausgaben schreiben können");
  if (std::fabs(value) < std::numeric_limits<double>::min() && (value != 0 || !ZeroDigits(text)))
    Refuse(option, Quoted(text) + " ist dem Betrag nach kleiner als " + smallest +
                       ", aber nicht 0; so kleine Zahlen können die Ausgaben nicht schreiben");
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
  if (!CheckedReal(option, text, value, ParseAnswerReal)) Refuse(option, Quoted(text) + " ist keine Zahl");
  return value;
}

std::string Answer(const std::string& option, const std::string& text) {
  if (text != "j" && text != "J" && text != "n" && text != "N")
    Refuse(option, Quoted(text) + " ist weder j noch n");
  return text;
}

std::uint64_t Seed(const std::string& option, const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    Refuse(option, Quoted(text) + " ist keine ganze Zahl von 0 bis 18446744073709551615");
  return value;
}

void Size(const std::string& option, const std::string& text, int& width, int& height) {
  static const std::regex form("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, form))
    Refuse(option, Quoted(text) + " hat nicht die Form BREITExHÖHE (zum Beispiel 1280x1024)");
  width = std::stoi(match[1]);
  height = std::stoi(match[2]);
  if (width < kMinWidth || width > kImageWidth || height < kMinHeight || height > kImageHeight)
    Refuse(option, Quoted(text) + " liegt nicht zwischen " + IntegerText(kMinWidth) + "x" +
                       IntegerText(kMinHeight) + " und " + IntegerText(kImageWidth) + "x" +
                       IntegerText(kImageHeight));
}

// T1,T2 with T1 < T2, "." as decimal separator (the "," separates the two).
void TimeWindow(const std::string& option, const std::string& text, MeasurementReadOptions& read) {
  const std::size_t comma = text.find(',');
  long double from = 0, to = 0;
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos ||
      !CheckedReal(option, text.substr(0, comma), from, ParseReal) ||
      !CheckedReal(option, text.substr(comma + 1), to, ParseReal))
    Refuse(option, Quoted(text) + " hat nicht die Form T1,T2 (zwei Zeiten mit Dezimalpunkt)");
  if (!(from < to)) Refuse(option, Quoted(text) + ": T1 muss kleiner als T2 sein");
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
    const std::size_t length = Utf8SequenceAt(bytes, at, c);
    if (length == 0) {
      text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
    } else {
      text += QString::fromUcs4(&c, 1);
      at += length;
    }
  }
  return text;
}

std::string RawArgument(const QString& text) {
  std::string bytes;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t unit = text[k].unicode();
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - 0xDC00);
    } else {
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
  const char* usage;  // the help's left column; nullptr: shown in the line of the option before
  const char* help;   // the help's right column; "\n" begins a continuation line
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
  if (value && in.exposureText.empty()) Refuse(option.name, "wirkt nur zusammen mit --exposure");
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
    Refuse(option.name, Quoted(*value) + " hat nicht die Form u1,u2 (zum Beispiel 0.4,0.25)");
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
      Refuse(option.name, Quoted(name) + " ist kein Parameter (erlaubt: t0, v, p, rp, fs, fp, m, a, " +
                              "durch Kommas getrennt)");
    o.inputs.held[index] = true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

void TakeOutputName(const Option& option, const std::string* value, BatchOptions& o) {
  if (value) o.*option.outputName = *value;
}

// A figure's name ends in .png, .svg or .pdf.
void FigureName(const char* option, const std::string& value) {
  const std::string lower = Lower(value);
  if (!EndsWith(lower, ".png") && !EndsWith(lower, ".svg") && !EndsWith(lower, ".pdf"))
    Refuse(option, Quoted(value) + " endet weder auf .png noch auf .svg oder .pdf");
}

const Option kOptions[] = {
    {"result", "--result DATEI",
     "Ergebnisdatei (angehängt); ohne: der vorgeschlagene Name im Ordner\nder Messdatei", true,
     TakeOutputName, &BatchOptions::result},
    {"count", "--count N", "Anzahl der zufälligen Variationen (Vorgabe 100, höchstens 1000 Fits)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       EvaluationInputs& in = o.inputs;
       if (value) in.variationCountText = *value;
       in.variationCount = CappedVariationCount(PositiveInteger(option.name, in.variationCountText));
     }},
    {"factor", "--factor F", "Vergrößerung der Fehler um den Faktor F (Vorgabe 1)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       EvaluationInputs& in = o.inputs;
       if (value) in.errorMagnificationText = *value;
       in.errorMagnificationFactor = Real(option.name, in.errorMagnificationText);
       // As at the prompt: 0 leaves no usable flux error; a negative factor counts by its magnitude.
       if (in.errorMagnificationFactor == 0 || !std::isfinite(in.errorMagnificationFactor))
         Refuse(option.name, Quoted(in.errorMagnificationText) + " ist 0 oder nicht endlich");
     }},
    // The start values, in the prompts' order.
    {"t0", "--t0 --v --p --rp --fs --fp --m --a WERT",
     "Startwerte (Vorgaben 2.75 11.24 0.72 0.0707 0.0 0.3926 0.025 0)", true, TakeStartValue<kT0>},
    {"v", nullptr, nullptr, true, TakeStartValue<kV>},
    {"p", nullptr, nullptr, true, TakeStartValue<kP>},
    {"rp", nullptr, nullptr, true, TakeStartValue<kRp>},
    {"fs", nullptr, nullptr, true, TakeStartValue<kFs>},
    {"fp", nullptr, nullptr, true, TakeStartValue<kFp>},
    {"m", nullptr, nullptr, true, TakeStartValue<kM>},
    {"a", nullptr, nullptr, true, TakeStartValue<kA>},
    {"columns", "--columns T,F[,E]",
     "Spalten von Zeit, Fluss und Fehler (ab 1) einer Datei mit Komma,\nTabulator oder Leerzeichen; "
     "ohne: 3 Spalten Zeit, Fluss, Fehler;\n2 Spalten Zeit, Fluss, Fehler aus der Streuung; statt einer "
     "Nummer\nauch der Name der Spalte in der Kopfzeile (--columns TIME,FLUX,ERR)",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::string problem = ColumnsProblem(*value, Quoted(*value), o.inputs.read);
       if (!problem.empty()) Refuse(option.name, problem);
     }},
    {"time", "--time EINHEIT",
     "Zeitsystem der Messdatei: h (Vorgabe), min, s, d, jd,\nmjd (JD-2400000.5), rjd (JD-2400000), btjd (BJD-2457000),\n"
     "bkjd (BJD-2454833), ut (UT-Zeitstempel hh:mm:ss.sss, [hh:mm:ss.sss]\noder ISO 8601, in s; "
     "erkannt auch ohne --time); --t0 und --window\nin demselben System",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::optional<TimeSystem> system = TimeSystemNamed(*value);
       if (!system)
         Refuse(option.name, Quoted(*value) + " ist keines von h, min, s, d, jd, mjd, rjd, btjd, bkjd, ut");
       o.inputs.read.timeSystem = *system;
       o.inputs.read.timeSystemGiven = true;
     }},
    {"window", "--window T1,T2", "nur die Punkte mit T1 <= Zeit <= T2 (im Zeitsystem der Datei)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) TimeWindow(option.name, *value, o.inputs.read);
     }},
    {"flux", "--flux pdcsap|sap", "Flussspalte einer FITS-Lichtkurve: PDCSAP_FLUX (Vorgabe) oder SAP_FLUX",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       if (*value != "pdcsap" && *value != "sap") Refuse(option.name, Quoted(*value) + " ist weder pdcsap noch sap");
       o.inputs.read.sapFlux = *value == "sap";
     }},
    {"magnitudes", "--magnitudes",
     "die Flussspalte hält Magnituden m: Fluss F = 10^(-0.4 m),\nFehler 0.4 ln10 F sigma(m)", false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.inputs.read.magnitudes = value != nullptr; }},
    {"vary-slope", "--vary-slope j|n", "lineare Änderung variieren (Vorgabe j)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.inputs.slopeAnswer = Answer(option.name, *value);
       o.inputs.varySlope = YesAnswer(o.inputs.slopeAnswer);
     }},
    {"vary-quadratic", "--vary-quadratic j|n", "quadratische Änderung variieren (Vorgabe j)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.inputs.quadraticAnswer = Answer(option.name, *value);
       o.inputs.varyQuadratic = YesAnswer(o.inputs.quadraticAnswer);
     }},
    {"exposure", "--exposure E",
     "Belichtungszeit jedes Messpunkts (ohne Einheit in der Einheit der Zeiten;\nmit Einheit: 0.04s, 2min, 0.1h, "
     "0.001d): das Modell wird\nüber die Belichtung gemittelt",
     true, TakeExposure},
    {"supersample", "--supersample K",
     "Anzahl der Zeitpunkte je Belichtung (ungerade, höchstens 1001;\nVorgabe: aus der Belichtungszeit und der Eintrittsdauer der\nStartwerte)",
     true, TakeSupersample},
    {"ld", "--ld u1,u2",
     "quadratische Randverdunkelung des bedeckten Körpers,\nI(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2",
     true, TakeLimbDarkening},
    {"fix", "--fix NAMEN",
     "diese Parameter beim Startwert festhalten, durch Kommas getrennt:\nt0, v, p, rp, fs, fp, m, a "
     "(zum Beispiel --fix v,rp)",
     true, TakeHeld},
    {"seed", "--seed S",
     "Startwert der Zufallszahlen (0 bis 18446744073709551615); Datei i\n(ab 0 gezählt) erhält S+i. "
     "Ohne: aus der Uhr.",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.seed = Seed(option.name, *value);
     }},
    {"threads", "--threads N", "Anzahl der Threads der Fits", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) o.threads = PositiveInteger(option.name, *value);
     }},
    {"picture", "--picture DATEI", "Bild des Bildschirms (Bericht und Grafik), .gif oder .png", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       TakeOutputName(option, value, o);
       if (!value) return;
       const std::string lower = Lower(*value);
       if (!EndsWith(lower, ".gif") && !EndsWith(lower, ".png"))
         Refuse(option.name, Quoted(*value) + " endet weder auf .gif noch auf .png");
     },
     &BatchOptions::picture},
    {"figure", "--figure DATEI",
     "Abbildung der Lichtkurve mit Modell, Kontakten und Residuen,\n.png, .svg oder .pdf", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       TakeOutputName(option, value, o);
       if (value) FigureName(option.name, *value);
     },
     &BatchOptions::figure},
    {"figure-start", "--figure-start", "das Startmodell in der Abbildung der Lichtkurve", false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.figureStart = value != nullptr; }},
    {"corner", "--corner DATEI",
     "Verteilungen der Fits: Histogramme von t0, den Dauern und jedem freien\nParameter, Streudiagramme "
     "der freien geometrischen Parameter;\n.png, .svg oder .pdf",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       TakeOutputName(option, value, o);
       if (value) FigureName(option.name, *value);
     },
     &BatchOptions::corner},
    {"size", "--size BxH", "Größe des Bildes (Vorgabe 1280x1024)", true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (value) Size(option.name, *value, o.width, o.height);
     }},
    {"fits", "--fits DATEI", "die Ergebnisse jedes Fits als CSV", true, TakeOutputName,
     &BatchOptions::fits},
    {"method", "--method mc|ar|permutation",
     "Fehlerverfahren (Vorgabe mc): mc zufällige Variationen der Messwerte;\nar Monte-Carlo mit "
     "korreliertem Rauschen (AR-Modell der Residuen);\npermutation zyklische Verschiebungen der Residuen",
     true,
     [](const Option& option, const std::string* value, BatchOptions& o) {
       if (!value) return;
       const std::optional<ErrorMethod> method = ErrorMethodNamed(*value);
       if (!method) Refuse(option.name, Quoted(*value) + " ist keines der Verfahren mc, ar, permutation");
       o.method.method = *method;
     }},
    {"scale-errors", "--scale-errors",
     "Fehler vor den Fits mit max(1, Wurzel chi²(reduziert)) mal max(1, beta)\nmultiplizieren", false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.method.scaleErrors = value != nullptr; }},
    {"json", "--json", "Ergebnisse als JSON (eine Zeile je Messdatei) statt der Berichtszeilen", false,
     [](const Option&, const std::string* value, BatchOptions& o) { o.json = value != nullptr; }},
};

// The options' part of the help: usage, then the text from the 25th column on (on a line of its
// own below a usage too long for the column).
std::string OptionsHelp() {
  const std::string indent(24, ' ');
  std::string text;
  for (const Option& option : kOptions) {
    if (option.usage == nullptr) continue;
    const std::string usage = std::string("  ") + option.usage;
    text += usage + (usage.size() + 2 <= indent.size() ? std::string(indent.size() - usage.size(), ' ')
                                                        : "\n" + indent);
    for (const char* c = option.help; *c != '\0'; ++c) text += *c == '\n' ? "\n" + indent : std::string(1, *c);
    text += "\n";
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------- parsing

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
      throw BatchOptionError("unbekannte Option " + Quoted(shown) + "; ist das der Name einer Messdatei, dann " +
                             "\"--\" davor setzen: nach \"--\" ist jedes Argument eine Datei (eclipsefit --batch -- " +
                             ShownName(shown) + ")");
    }
    // A flag written with "=" and a value: the parser's refusal would read as if it wanted one.
    std::vector<std::string> flags = {"batch", "help", "h", "version"};
    for (const Option& option : kOptions)
      if (!option.takesValue) flags.push_back(option.name);
    for (const std::string& flag : flags)
      if (const std::optional<std::string> given = typed(flag, true))
        throw BatchOptionError("Option " + Quoted((flag.size() == 1 ? "-" : "--") + flag) +
                               " nimmt keinen Wert an: " + Quoted(*given));
    // The only other refusal is an option without its value: the parser names it in quotes.
    static const std::regex quoted("'([^']*)'");
    const std::string error = RawArgument(parser.errorText());
    std::smatch match;
    const std::string name = std::regex_search(error, match, quoted) ? match[1].str() : error;
    throw BatchOptionError("Option " + Quoted(name) + " verlangt einen Wert");
  }

  BatchOptions o;
  auto isSet = [&parser](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
  auto value = [&parser](const char* name) {
    return RawArgument(parser.value(QString::fromLatin1(name)));
  };
  o.batch = isSet("batch");
  o.help = isSet("help");
  o.version = isSet("version");
  for (const QString& file : parser.positionalArguments()) o.files.push_back(RawArgument(file));
  if (o.help || o.version) return o;
  if (!o.batch) throw BatchOptionError("--batch fehlt (ohne Argumente startet das Programm mit Fenster)");
  if (o.files.empty()) throw BatchOptionError("keine Messdatei angegeben");

  // Every value first, in the table's order; then the output names, each checked for its form;
  // last, that none of them is empty.
  auto take = [&](const Option& option) {
    const std::string text = isSet(option.name) ? value(option.name) : std::string();
    option.take(option, isSet(option.name) ? &text : nullptr, o);
  };
  for (const Option& option : kOptions)
    if (option.outputName == nullptr) take(option);
  for (const Option& option : kOptions)
    if (option.outputName != nullptr) take(option);
  for (const Option& option : kOptions) {
    if (option.outputName == nullptr) continue;
    const std::optional<std::string>& name = o.*option.outputName;
    if (name && name->empty()) Refuse(option.name, "leerer Dateiname");
  }
  if (o.figureStart && !o.figure) Refuse("figure-start", "wirkt nur mit --figure");
  return o;
}

std::string BatchHelpText() {
  return R"(Aufruf: eclipsefit                                  Auswertung im Fenster
       eclipsefit --batch DATEI.csv [DATEI.csv ...] [Optionen]
       eclipsefit --summarize AUSGABEORDNER               Zusammenfassung eines Clusterlaufs
       eclipsefit --help | --version

Wertet jede Messdatei der Reihe nach ohne Fenster aus: dieselbe Auswertung wie im Fenster.
Die Bildschirmzeilen des Berichts gehen auf die Standardausgabe, Meldungen auf die
Standardfehlerausgabe.

Optionen:
)" + OptionsHelp() + R"(
Im Dateinamen von --result, --fits, --picture, --figure und --corner (nicht in Ordnern)
steht {name} für den Namen der Messdatei ohne Ordner und .csv, {i} für ihre Nummer (ab 0).

Rückgabewert: 0 alle Auswertungen vollständig, 1 ein Fit fehlgeschlagen, 2 falsche Optionen,
eine abgewiesene Messdatei oder eine nicht schreibbare Ausgabe.
)";
}
