// The command-line front end: options, output checks, one evaluation per file through the
// evaluation core, the fits file, the picture and the JSON.
#include "batch_mode.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "fenster_graf.h"
#include "kern_graf.h"
#include "measurement_reader.h"
#include "number_text.h"
#include "results_report.h"
#include "text_file.h"
#include "windows1252.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMinWidth = 640, kMinHeight = 480;

// Option names with the parameter index they set, in the prompts' order.
const std::pair<const char*, int> kStartValueOptions[] = {
    {"t0", kT0}, {"v", kV}, {"p", kP}, {"rp", kRp}, {"fs", kFs}, {"fp", kFp}, {"m", kM}, {"a", kA}};

const char* const kJsonNames[] = {nullptr, "t0", "v", "p", "Rp", "Fs", "Fp", "m", "a"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

[[noreturn]] void Refuse(const std::string& option, const std::string& problem) {
  throw BatchOptionError("--" + option + ": " + problem);
}

std::int32_t PositiveInteger(const std::string& option, const std::string& text) {
  std::int32_t value = 0;
  if (ParseInteger(text, value) != 0) Refuse(option, Quoted(text) + " ist keine ganze Zahl");
  if (value < 1) Refuse(option, Quoted(text) + " ist kleiner als 1");
  return value;
}

long double Real(const std::string& option, const std::string& text) {
  long double value = 0;
  if (ParseAnswerReal(text, value) != 0) Refuse(option, Quoted(text) + " ist keine Zahl");
  return value;
}

std::string Answer(const std::string& option, const std::string& text) {
  if (text != "j" && text != "J" && text != "n" && text != "N")
    Refuse(option, Quoted(text) + " ist weder j noch n");
  return text;
}

std::uint64_t Seed(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    Refuse("seed", Quoted(text) + " ist keine ganze Zahl von 0 bis 18446744073709551615");
  return value;
}

void Size(const std::string& text, int& width, int& height) {
  static const std::regex form("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, form))
    Refuse("size", Quoted(text) + " hat nicht die Form BREITExHÖHE (zum Beispiel 1280x1024)");
  width = std::stoi(match[1]);
  height = std::stoi(match[2]);
  if (width < kMinWidth || width > kImageWidth || height < kMinHeight || height > kImageHeight)
    Refuse("size", Quoted(text) + " liegt nicht zwischen " + IntegerText(kMinWidth) + "x" +
                       IntegerText(kMinHeight) + " und " + IntegerText(kImageWidth) + "x" +
                       IntegerText(kImageHeight));
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An output name for one file: {name} and {i} in the part after the last '/' are replaced in one
// pass from left to right, so an inserted name is never expanded again; folders stay as written.
std::string ExpandOutputName(const std::string& pattern, const std::string& name, std::size_t i) {
  const std::size_t slash = pattern.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string out = pattern.substr(0, start);
  for (std::size_t at = start; at < pattern.size();) {
    if (pattern.compare(at, 6, "{name}") == 0) {
      out += name;
      at += 6;
    } else if (pattern.compare(at, 3, "{i}") == 0) {
      out += std::to_string(i);
      at += 3;
    } else {
      out += pattern[at++];
    }
  }
  return out;
}

// ---------------------------------------------------------------- numbers as text

// A JSON number: 17 significant digits of the value as a double; null when not finite.
std::string JsonNumber(long double x) {
  const double d = static_cast<double>(x);
  if (!std::isfinite(d)) return "null";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

// The shortest text that reads back as the same long double; empty when not finite.
std::string CsvNumber(long double x) {
  if (!std::isfinite(x)) return "";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// ---------------------------------------------------------------- bytes and UTF-8

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4) with its code point, or 0 when
// the bytes there are none (a stray or cut-short sequence, an overlong form, a surrogate, beyond
// U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& codePoint) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after E0, ED, F0, F4
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  }
  if (length == 0 || at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  codePoint = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (byte(k) & 0x3F);
  return length;
}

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

// A JSON string, always well-formed UTF-8: a byte that is not part of well-formed UTF-8 (a file
// name in Latin-1, say) is written as the Windows-1252 character of that byte, escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const unsigned char u = static_cast<unsigned char>(c);
    char32_t codePoint = 0;
    if (u >= 0x80) {
      const std::size_t length = Utf8SequenceAt(text, at, codePoint);
      if (length == 0) {
        Utf8SequenceAt(Windows1252ToUtf8(std::string(1, c)), 0, codePoint);
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
        out += escape;
        ++at;
      } else {
        out.append(text, at, length);
        at += length;
      }
      continue;
    }
    ++at;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonBool(bool b) { return b ? "true" : "false"; }

// {"mean":..,"spread":..,"median":..,"p16":..,"p84":..}
std::string JsonStatistics(long double mean, long double spread, const Quantiles& q) {
  return "{\"mean\":" + JsonNumber(mean) + ",\"spread\":" + JsonNumber(spread) +
         ",\"median\":" + JsonNumber(q.median) + ",\"p16\":" + JsonNumber(q.p16) +
         ",\"p84\":" + JsonNumber(q.p84) + "}";
}

// {"t0":..,...,"a":..} from a value per parameter index.
template <typename Value>
std::string JsonPerParameter(Value value) {
  std::string out = "{";
  for (int j = 1; j <= kParameterCount; ++j) {
    if (j > 1) out += ",";
    out += "\"" + std::string(kJsonNames[j]) + "\":" + value(j);
  }
  return out + "}";
}

// ---------------------------------------------------------------- the offscreen screen

void SavePicture(const std::string& fileName) {
  if (EndsWith(Lower(fileName), ".gif")) {
    SaveGifPicture(fileName, 0, 0, MaxX(), MaxY());
    return;
  }
  // Encoded in memory and written under the name's own bytes, which need not be UTF-8.
  const QImage screen = SurfaceImage().copy(0, 0, MaxX() + 1, MaxY() + 1);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !screen.save(&buffer, "PNG"))
    throw std::runtime_error("Datei \"" + fileName + "\": Bild kann nicht geschrieben werden");
  ReplaceFileContents(fileName, png.toStdString());
}

// A path for comparing outputs with each other and with the measurement files.
std::string Normal(const std::string& path) {
  std::error_code ignored;
  return fs::weakly_canonical(fs::absolute(path), ignored).string();
}

// Progress on standard error when it is a terminal.
class ProgressLine {
 public:
  ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}
  std::function<void(std::int32_t, std::int32_t)> Callback() {
    if (!shown_) return nullptr;
    return [this](std::int32_t done, std::int32_t count) {
      const std::string text = "Fit " + IntegerText(done) + " von " + IntegerText(count);
      width_ = std::max(width_, text.size());
      std::fprintf(stderr, "\r%s", text.c_str());
      std::fflush(stderr);
    };
  }
  void Clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  bool shown_;
  std::size_t width_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- options

BatchOptions ParseBatchOptions(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  auto valued = [&parser](const char* name) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("x")));
  };
  auto flag = [&parser](QStringList names) { parser.addOption(QCommandLineOption(names)); };
  flag({QStringLiteral("batch")});
  flag({QStringLiteral("json")});
  flag({QStringLiteral("help"), QStringLiteral("h")});
  flag({QStringLiteral("version")});
  for (const char* name : {"result", "count", "factor", "vary-slope", "vary-quadratic", "seed",
                           "threads", "picture", "size", "fits"})
    valued(name);
  for (const auto& [name, index] : kStartValueOptions) valued(name);

  QStringList list{QStringLiteral("eclipsefit")};
  for (const std::string& a : arguments) list << ArgumentText(a);
  if (!parser.parse(list)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString name = parser.unknownOptionNames().front();
      throw BatchOptionError("unbekannte Option " +
                             Quoted((name.size() == 1 ? "-" : "--") + RawArgument(name)));
    }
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
  o.json = isSet("json");
  for (const QString& file : parser.positionalArguments()) o.files.push_back(RawArgument(file));
  if (o.help || o.version) return o;
  if (!o.batch) throw BatchOptionError("--batch fehlt (ohne Argumente startet das Programm mit Fenster)");
  if (o.files.empty()) throw BatchOptionError("keine Messdatei angegeben");

  EvaluationInputs& in = o.inputs;
  if (isSet("count")) in.variationCountText = value("count");
  in.variationCount = CappedVariationCount(PositiveInteger("count", in.variationCountText));
  if (isSet("factor")) in.errorMagnificationText = value("factor");
  in.errorMagnificationFactor = Real("factor", in.errorMagnificationText);
  // As at the prompt: 0 leaves no usable flux error; a negative factor counts by its magnitude.
  if (in.errorMagnificationFactor == 0 || !std::isfinite(in.errorMagnificationFactor))
    Refuse("factor", Quoted(in.errorMagnificationText) + " ist 0 oder nicht endlich");
  for (const auto& [name, index] : kStartValueOptions) {
    if (isSet(name)) in.startValueTexts[index] = value(name);
    in.startValues[index] = Real(name, in.startValueTexts[index]);
  }
  if (isSet("vary-slope")) in.slopeAnswer = Answer("vary-slope", value("vary-slope"));
  if (isSet("vary-quadratic")) in.quadraticAnswer = Answer("vary-quadratic", value("vary-quadratic"));
  in.varySlope = YesAnswer(in.slopeAnswer);
  in.varyQuadratic = YesAnswer(in.quadraticAnswer);
  if (isSet("seed")) o.seed = Seed(value("seed"));
  if (isSet("threads")) o.threads = PositiveInteger("threads", value("threads"));
  if (isSet("size")) Size(value("size"), o.width, o.height);
  if (isSet("result")) o.result = value("result");
  if (isSet("fits")) o.fits = value("fits");
  if (isSet("picture")) {
    o.picture = value("picture");
    const std::string lower = Lower(*o.picture);
    if (!EndsWith(lower, ".gif") && !EndsWith(lower, ".png"))
      Refuse("picture", Quoted(*o.picture) + " endet weder auf .gif noch auf .png");
  }
  for (const auto& [name, output] :
       {std::pair{"result", &o.result}, std::pair{"fits", &o.fits}, std::pair{"picture", &o.picture}})
    if (*output && (*output)->empty()) Refuse(name, "leerer Dateiname");
  return o;
}

BatchOutputs OutputsOf(const BatchOptions& options, std::size_t i) {
  const std::string& file = options.files[i];
  const std::string bare = file.substr(file.rfind('/') + 1);
  const std::string name = EndsWith(Lower(bare), ".csv") ? bare.substr(0, bare.size() - 4) : bare;
  auto expand = [&](const std::string& pattern) { return ExpandOutputName(pattern, name, i); };
  BatchOutputs out;
  out.result = options.result ? expand(*options.result)
                              : file.substr(0, file.rfind('/') + 1) + ProposedResultFileName(file);
  if (options.fits) out.fits = expand(*options.fits);
  if (options.picture) out.picture = expand(*options.picture);
  return out;
}

std::string WriteProblem(const std::string& path) {
  std::error_code error;
  const fs::path p(path);
  const fs::file_status status = fs::status(p, error);
  if (fs::is_directory(status)) return "ist ein Verzeichnis";
  if (fs::exists(status)) {
    if (::access(path.c_str(), W_OK) != 0) return "darf nicht geschrieben werden";
    return "";
  }
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) return "Verzeichnis " + Quoted(folder.string()) + " gibt es nicht";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "im Verzeichnis " + Quoted(folder.string()) + " darf nicht geschrieben werden";
  return "";
}

// ---------------------------------------------------------------- fits file and JSON

std::string FitsCsv(const CampaignResults& r) {
  std::string out = "k,t0,v,p,Rp,Fs,Fp,m,a,tE,tD,FWHM,chi2\n";
  for (int k = 1; k <= r.completedFits; ++k) {
    out += std::to_string(k);
    for (int j = 1; j <= kParameterCount; ++j) out += "," + CsvNumber(r.fitted[k][j]);
    out += "," + CsvNumber(r.tE[k]) + "," + CsvNumber(r.tD[k]) + "," + CsvNumber(r.fwhm[k]) + "," +
           CsvNumber(r.fitChi2[k]) + "\n";
  }
  return out;
}

std::string EvaluationJson(const EvaluationInputs& in, std::uint64_t seed, const DataSet& data,
                           const CampaignResults& r, const std::vector<std::string>& failure,
                           const DirectFitResult& direct) {
  const int used = r.statisticsFitCount;
  std::string failureText = "null";
  if (r.completedFits < in.variationCount) {
    std::string joined;
    for (const std::string& line : failure) joined += (joined.empty() ? "" : "\n") + line;
    failureText = JsonString(joined);
  }

  std::string j = "{";
  j += "\"file\":" + JsonString(in.measurementFileName);
  j += ",\"seed\":" + std::to_string(seed);
  j += ",\"inputs\":{\"count\":" + std::to_string(in.variationCount);
  j += ",\"countText\":" + JsonString(in.variationCountText);
  j += ",\"factor\":" + JsonNumber(in.errorMagnificationFactor);
  j += ",\"start\":" + JsonPerParameter([&](int k) { return JsonNumber(in.startValues[k]); });
  j += ",\"varySlope\":" + JsonBool(in.varySlope);
  j += ",\"varyQuadratic\":" + JsonBool(in.varyQuadratic);
  j += ",\"points\":" + std::to_string(data.pointCount);
  j += ",\"resultFile\":" + JsonString(in.resultFileName) + "}";
  j += ",\"completedFits\":" + std::to_string(r.completedFits);
  j += ",\"failure\":" + failureText;
  j += ",\"reducedChi2\":" + JsonNumber(used > 0 ? ReducedChi2(data, r.parameterMeans)
                                                  : std::numeric_limits<long double>::quiet_NaN());
  j += ",\"parameters\":" + JsonPerParameter([&](int k) {
    std::vector<long double> values(used + 1);
    for (int f = 1; f <= used; ++f) values[f] = r.fitted[f][k];
    return JsonStatistics(r.parameterMeans[k], r.parameterSpreads[k], QuantilesOf(values.data(), used));
  });
  j += ",\"durations\":{\"tE\":" + JsonStatistics(r.tEMean, r.tESpread, QuantilesOf(r.tE.data(), used));
  j += ",\"tD\":" + JsonStatistics(r.tDMean, r.tDSpread, QuantilesOf(r.tD.data(), used));
  j += ",\"FWHM\":" + JsonStatistics(r.fwhmMean, r.fwhmSpread, QuantilesOf(r.fwhm.data(), used)) + "}";
  j += ",\"directFit\":{\"ok\":" + JsonBool(direct.ok);
  j += ",\"chi2\":" + JsonNumber(direct.chi2);
  j += ",\"parameters\":" + JsonPerParameter([&](int k) { return JsonNumber(direct.parameters[k]); });
  j += ",\"errors\":" + JsonPerParameter([&](int k) { return JsonNumber(direct.errors[k]); });
  j += ",\"correlation\":[";
  for (int row = 1; row <= kParameterCount; ++row) {
    j += row > 1 ? ",[" : "[";
    for (int column = 1; column <= kParameterCount; ++column)
      j += (column > 1 ? "," : "") + JsonNumber(direct.correlation[row][column]);
    j += "]";
  }
  j += "],\"spreadUnderstated\":" + JsonPerParameter([&](int k) {
    // Comparisons with NaN are false: no flag where either side is not defined.
    return JsonBool(direct.ok && direct.errors[k] > 3 * r.parameterSpreads[k]);
  });
  j += "}}";
  return j;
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
  --result DATEI        Ergebnisdatei (angehängt); ohne: der vorgeschlagene Name im Ordner
                        der Messdatei
  --count N             Anzahl der zufälligen Variationen (Vorgabe 100, höchstens 1000 Fits)
  --factor F            Vergrößerung der Fehler um den Faktor F (Vorgabe 1)
  --t0 --v --p --rp --fs --fp --m --a WERT
                        Startwerte (Vorgaben 2.75 11.24 0.72 0.0707 0.0 0.3926 0.025 0)
  --vary-slope j|n      lineare Änderung variieren (Vorgabe j)
  --vary-quadratic j|n  quadratische Änderung variieren (Vorgabe j)
  --seed S              Startwert der Zufallszahlen (0 bis 18446744073709551615); Datei i
                        (ab 0 gezählt) erhält S+i. Ohne: aus der Uhr.
  --threads N           Anzahl der Threads der Fits
  --picture DATEI       Bild des Bildschirms (Bericht und Grafik), .gif oder .png
  --size BxH            Größe des Bildes (Vorgabe 1280x1024)
  --fits DATEI          die Ergebnisse jedes Fits als CSV
  --json                Ergebnisse als JSON (eine Zeile je Messdatei) statt der Berichtszeilen

Im Dateinamen von --result, --fits und --picture (nicht in Ordnern) steht {name} für den
Namen der Messdatei ohne Ordner und .csv, {i} für ihre Nummer (ab 0).

Rückgabewert: 0 alle Auswertungen vollständig, 1 ein Fit fehlgeschlagen, 2 falsche Optionen,
eine abgewiesene Messdatei oder eine nicht schreibbare Ausgabe.
)";
}

void PrepareOffscreenScreen(int width, int height) {
  const std::string executablePath = ProgramExecutablePath();
  StartKernel(executablePath);
  StartConsole(executablePath);
  AttachWindowCanvas(width, height, width, height);
  StartGraphics(false, false, "Courier", 10, 0);
  UseImageSurface();
  InitPalette();
}

FileEvaluation EvaluateFile(const BatchOptions& o, std::size_t i, std::uint64_t seed, DataSet& data,
                            CampaignResults& results,
                            const std::function<void(std::int32_t, std::int32_t)>& progress) {
  const BatchOutputs out = OutputsOf(o, i);
  EvaluationInputs inputs = o.inputs;
  inputs.measurementFileName = o.files[i];
  inputs.resultFileName = out.result;
  MersenneTwisterRandom random;
  random.Seed(seed);
  TextFileWriter resultFile;
  BeginEvaluation(inputs, data, "test.txt", resultFile);
  FileEvaluation done;
  EvaluationOutput output;
  output.console = [&done](const std::string& line) { done.messages.push_back(line); };
  output.resultFile = &resultFile;
  // The direct fit reads only the times, measured fluxes and errors, which the campaign leaves
  // alone: it runs beside the campaign on a thread of its own.
  std::future<DirectFitResult> directFit =
      std::async(std::launch::async, [&inputs, &data] { return FitMeasurements(inputs, data); });
  CampaignOptions campaignOptions;
  campaignOptions.threads = o.threads;
  campaignOptions.progress = progress;
  ComputeEvaluation(inputs, data, random, output, "test.txt", results, campaignOptions);
  const DirectFitResult direct = directFit.get();
  if (!out.picture.empty()) SavePicture(out.picture);
  if (!out.fits.empty()) ReplaceFileContents(out.fits, FitsCsv(results));

  if (o.json) {
    done.standardOutput = EvaluationJson(inputs, seed, data, results, done.messages, direct) + "\n";
  } else {
    for (const std::string& line : done.messages) done.standardOutput += line + "\n";
    for (const std::string& line : ReportScreenLines(inputs, data, results))
      done.standardOutput += line + "\n";
  }
  done.completed = results.completedFits >= inputs.variationCount;
  return done;
}

// ---------------------------------------------------------------- running

namespace {

// Refuses outputs that cannot be written, that two evaluations would overwrite, that would
// replace a measurement file, or that two kinds of output share. Writes nothing.
void CheckOutputs(const BatchOptions& o, const std::vector<std::size_t>& accepted) {
  std::set<std::string> inputs;
  for (const std::string& file : o.files) inputs.insert(Normal(file));
  // Normal path -> the option that writes it; "" for the chi² log in the working directory.
  std::map<std::string, std::string> owner;
  const std::string logProblem = WriteProblem("test.txt");
  if (!logProblem.empty())
    throw BatchOptionError("chi²-Protokoll \"test.txt\" im Arbeitsverzeichnis: " + logProblem);
  owner[Normal("test.txt")] = "";
  auto claim = [&](const std::string& option, const std::string& path, bool shared) {
    if (path.empty()) return;
    const std::string problem = WriteProblem(path);
    if (!problem.empty()) Refuse(option, Quoted(path) + ": " + problem);
    const std::string normal = Normal(path);
    if (inputs.count(normal) != 0) Refuse(option, Quoted(path) + " ist eine Messdatei");
    const auto [it, fresh] = owner.emplace(normal, option);
    if (fresh) return;
    if (it->second.empty()) Refuse(option, Quoted(path) + " ist das chi²-Protokoll");
    if (it->second != option)
      Refuse(option, Quoted(path) + " ist schon die Ausgabe von --" + it->second);
    if (!shared)
      Refuse(option, "mehrere Messdateien würden in " + Quoted(path) + " schreiben" +
                         "; {name} oder {i} im Namen unterscheidet sie");
  };
  for (const std::size_t i : accepted) {
    const BatchOutputs out = OutputsOf(o, i);
    claim("result", out.result, true);  // evaluations append to a shared result file
    claim("fits", out.fits, false);
    claim("picture", out.picture, false);
  }
}

int RunEvaluations(const BatchOptions& o) {
  int status = kExitCompleted;
  // Refused measurement files are reported at once and start no evaluation.
  std::vector<std::size_t> accepted;
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    auto scratch = std::make_unique<DataSet>();
    try {
      ReadMeasurements(o.files[i], o.inputs.errorMagnificationFactor, *scratch);
      accepted.push_back(i);
    } catch (const MeasurementFileError& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      status = kExitTrouble;
    }
  }
  CheckOutputs(o, accepted);

  const std::uint64_t baseSeed =
      o.seed ? *o.seed
             : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  auto data = std::make_unique<DataSet>();
  auto results = std::make_unique<CampaignResults>();
  bool first = true;
  for (const std::size_t i : accepted) {
    ProgressLine progress;
    try {
      // File i draws from seed S + i, so that a run of that file alone with that seed repeats it.
      const FileEvaluation done = EvaluateFile(o, i, baseSeed + i, *data, *results, progress.Callback());
      progress.Clear();
      if (o.json) {
        for (const std::string& line : done.messages) std::fprintf(stderr, "%s\n", line.c_str());
      } else if (!first) {
        std::printf("\n");
      }
      std::fputs(done.standardOutput.c_str(), stdout);
      std::fflush(stdout);
      first = false;
      if (!done.completed && status == kExitCompleted) status = kExitCampaignFailed;
    } catch (const std::exception& error) {
      progress.Clear();
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      status = kExitTrouble;
    }
  }
  return status;
}

}  // namespace

int RunCommandLine(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  BatchOptions options;
  try {
    options = ParseBatchOptions(arguments);
  } catch (const BatchOptionError& error) {
    std::fprintf(stderr, "eclipsefit: %s\n(eclipsefit --help zeigt alle Optionen)\n", error.what());
    return kExitTrouble;
  }
  if (options.help) {
    std::fputs(BatchHelpText().c_str(), stdout);
    return kExitCompleted;
  }
  if (options.version) {
    std::printf("eclipsefit %s\n", kVersionText);
    return kExitCompleted;
  }

  // Headless whatever the environment: the screen is drawn on images only. Qt's own notes about
  // the environment (a missing runtime directory and the like) would only clutter standard error.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "eclipsefit: %s\n", message.toLocal8Bit().constData());
  });
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication application(qtArgc, qtArgv);
  PrepareOffscreenScreen(options.width, options.height);
  try {
    return RunEvaluations(options);
  } catch (const BatchOptionError& error) {
    std::fprintf(stderr, "eclipsefit: %s\n", error.what());
    return kExitTrouble;
  }
}
