// The options of --batch: the parser's table, the checks of every value, the raw bytes of the
// arguments, the help text.
#include "batch_options.h"

#include <QCommandLineParser>

#include <cctype>
#include <charconv>
#include <cmath>
#include <regex>

#include "evaluation_core.h"
#include "kern_graf.h"
#include "number_text.h"
#include "windows1252.h"

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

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

// Option names with the parameter index they set, in the prompts' order.
const std::pair<const char*, int> kStartValueOptions[] = {
    {"t0", kT0}, {"v", kV}, {"p", kP}, {"rp", kRp}, {"fs", kFs}, {"fp", kFp}, {"m", kM}, {"a", kA}};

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
