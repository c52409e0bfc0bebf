// The results for programs: the JSON object of an evaluation and the fits CSV.
#include "results_export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "evaluation_core.h"
#include "number_text.h"
#include "results_report.h"
#include "time_stamps.h"
#include "time_system.h"
#include "windows1252.h"

namespace {

// "key": for a key of the JSON.
std::string Key(const char* name) { return "\"" + std::string(name) + "\":"; }

}  // namespace

// ---------------------------------------------------------------- numbers as text

std::string JsonNumber(long double x) {
  // The value is narrowed before the test, so a long double beyond the range of a double, such as
  // 1e400 where the type can hold it, becomes infinite here and is written as null too. JSON has
  // no text for NaN or infinity.
  const double d = static_cast<double>(x);
  if (!std::isfinite(d)) return "null";
  char buffer[64];
  // to_chars ignores the locale, so the decimal mark is a point everywhere. It writes no
  // terminating zero, hence the string is cut at result.ptr. The longest text, with sign, 17
  // digits, point and exponent, is far below 64 characters. 0.1 comes out as 0.10000000000000001.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

void InsertJsonMember(std::string& object, const std::string& member) {
  // The search runs from the end, so the outermost brace is found and a line end after it stays in
  // place: {"a":1} with the member ,"b":2 becomes {"a":1,"b":2}. Text without a closing brace is
  // left unchanged.
  const std::size_t brace = object.rfind('}');
  if (brace != std::string::npos) object.insert(brace, member);
}

namespace {

// The shortest text that reads back as the same long double; empty when not finite.
std::string CsvNumber(long double x) {
  // An undefined number leaves its CSV field empty but keeps the commas, so the columns stay
  // aligned.
  if (!std::isfinite(x)) return "";
  char buffer[64];
  // Without a precision argument to_chars picks the fewest digits that restore the value, so 0.1L
  // is written as 0.1.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// A JSON string, always well-formed UTF-8: a byte that is not part of well-formed UTF-8 (a file
// name in Latin-1, say) is written as the Windows-1252 character of that byte, escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const unsigned char u = static_cast<unsigned char>(c);
    char32_t codePoint = 0;
    // Bytes from 0x80 on are either part of a multi-byte sequence, copied whole, or stray bytes,
    // escaped singly. Both ways move `at` forward, which the loop needs to end.
    if (u >= 0x80) {
      const std::size_t length = Utf8SequenceAt(text, at, codePoint);
      if (length == 0) {
        Utf8SequenceAt(Windows1252ToUtf8(std::string(1, c)), 0, codePoint);
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
        out += escape;
        // Only the one byte is passed over; the next may begin a well-formed sequence and is
        // tested afresh.
        ++at;
      } else {
        out.append(text, at, length);
        at += length;
      }
      continue;
    }
    ++at;
    // Quote and backslash would end the string or start an escape, so each gets a backslash in
    // front.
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
  // The values are matched to json_key::kStatisticNames by position, so the order here and there
  // must change together.
  const long double values[] = {mean, spread, q.median, q.p16, q.p84};
  std::string out = "{";
  for (std::size_t s = 0; s < std::size(values); ++s)
    out += (s > 0 ? "," : "") + Key(json_key::kStatisticNames[s]) + JsonNumber(values[s]);
  return out + "}";
}

// {"t0":..,...,"a":..} from a value per parameter index.
template <typename Value>
std::string JsonPerParameter(Value value) {
  std::string out = "{";
  for (int j = 1; j <= kParameterCount; ++j) {
    if (j > 1) out += ",";
    // The callback's text is inserted as it stands. It must already be complete JSON, from
    // JsonNumber, JsonBool or JsonStatistics, say.
    out += Key(kParameterNames[j]) + value(j);
  }
  return out + "}";
}

// How the file's times and errors were taken, when not as hours with an error column:
// ,"time":{"system":"jd","dayStart":..,["date":"YYYY-MM-DD" for dated UT stamps,]"t0":{statistics in
// the file's system}} and
// ,"fluxErrors":{"source":"scatter","sigma":..}; nothing otherwise.
std::string MeasurementSourceJson(const DataSet& data, const CampaignResults& r) {
  const MeasurementSource& source = data.source;
  std::string j;
  if (source.timeSystem != TimeSystem::kHours) {
    const TimeSystem system = source.timeSystem;
    const int used = r.statisticsFitCount;
    // Slot 0 stays unused, as in the fit arrays, and the fits fill 1..used. The extra element also
    // keeps the vector from being empty when no fit was used.
    std::vector<long double> values(used + 1);
    for (int f = 1; f <= used; ++f) values[f] = r.fitted[f][kT0];
    const Quantiles q = QuantilesOf(values.data(), used);
    // Mean and quantiles are points in time and are converted with the day start. The spread is a
    // length of time and goes through SpanOfHours, which takes no day start.
    auto in = [&](long double hours) { return TimeOfHours(system, hours, source.dayStart); };
    j += "," + Key("time") + "{" + Key("system") + JsonString(TimeSystemKey(system));
    j += "," + Key("dayStart") + JsonNumber(source.dayStart);
    // UT stamps with a date: the day their seconds are counted from.
    if (system == TimeSystem::kUt && source.utDateKnown) j += "," + Key("date") + JsonString(DateText(source.utDay));
    j += "," + Key("t0") +
         JsonStatistics(in(r.parameterMeans[kT0]), SpanOfHours(system, r.parameterSpreads[kT0]),
                        {in(q.median), in(q.p16), in(q.p84)});
    j += "}";
  }
  // This member does not depend on the time system, so a file in hours can still have it.
  if (source.errorsFromScatter)
    j += "," + Key("fluxErrors") + "{" + Key("source") + JsonString("scatter") + "," + Key("sigma") +
         JsonNumber(source.scatterSigma) + "}";
  return j;
}

}  // namespace

// ---------------------------------------------------------------- fits file and JSON

std::string FitsCsv(const CampaignResults& r, const MeasurementSource& source) {
  // Times in a system other than hours: t0 in that system and the day the hours count from.
  const TimeSystem system = source.timeSystem;
  const bool inputT0 = system != TimeSystem::kHours;
  const std::string key = TimeSystemKey(system);
  std::string out = "k,t0,v,p,Rp,Fs,Fp,m,a,tE,tD,FWHM,chi2";
  // The same flag decides the header's extra columns and the rows' extra fields: 13 columns with
  // times in hours, 15 otherwise.
  out += inputT0 ? ",t0_" + key + ",dayStart_" + key + "\n" : "\n";
  // Every completed fit is listed here, whereas the statistics of the JSON go by
  // statisticsFitCount.
  for (int k = 1; k <= r.completedFits; ++k) {
    out += std::to_string(k);
    for (int j = 1; j <= kParameterCount; ++j) out += "," + CsvNumber(r.fitted[k][j]);
    out += "," + CsvNumber(r.tE[k]) + "," + CsvNumber(r.tD[k]) + "," + CsvNumber(r.fwhm[k]) + "," +
           CsvNumber(r.fitChi2[k]);
    if (inputT0)
      out += "," + CsvNumber(TimeOfHours(system, r.fitted[k][kT0], source.dayStart)) + "," +
             CsvNumber(source.dayStart);
    out += "\n";
  }
  return out;
}

namespace {

// An element that is not finite becomes null and keeps its place, so positions still match those
// of "sampled"; an empty vector gives [].
std::string JsonNumbers(const std::vector<long double>& values) {
  std::string j = "[";
  for (std::size_t k = 0; k < values.size(); ++k) j += (k > 0 ? "," : "") + JsonNumber(values[k]);
  return j + "]";
}

// The posterior's member of the noise object (with its leading comma).
std::string PosteriorJson(const PosteriorFindings& f) {
  std::string j = "," + Key("posterior") + "{" + Key("noise") + JsonString(f.noise == NoiseKind::kWhite ? "white" : "ou");
  j += "," + Key("walkers") + std::to_string(f.walkers);
  j += "," + Key("steps") + std::to_string(f.steps);
  j += "," + Key("maxSteps") + std::to_string(f.maxSteps);
  j += "," + Key("converged") + JsonBool(f.converged);
  j += "," + Key("reparametrised") + JsonBool(f.reparametrised);
  j += "," + Key("sampled") + "[";
  for (std::size_t k = 0; k < f.names.size(); ++k) j += (k > 0 ? "," : "") + JsonString(f.names[k]);
  j += "]," + Key("tau") + JsonNumbers(f.tau);
  j += "," + Key("effectiveSamples") + JsonNumbers(f.effectiveSamples);
  j += "," + Key("acceptance") + JsonNumber(f.acceptance);
  j += "," + Key("lengthInTau") + JsonNumber(f.lengthInTau);
  j += "," + Key("burnIn") + std::to_string(f.burnIn);
  j += "," + Key("thin") + std::to_string(f.thin);
  // "samples" counts all stored draws of the thinned chain, "draws" only those that were put in
  // the fits' places.
  j += "," + Key("samples") + std::to_string(f.sampleCount);
  j += "," + Key("draws") + std::to_string(f.reportedDraws);
  j += "," + Key("noiseParameters") + "{";
  // Names and quantiles are filled together after a successful sampling. After a failed one both
  // are empty and the object is written as {}.
  for (std::size_t k = 0; k < f.noiseNames.size() && k < f.noiseMedian.size(); ++k)
    j += (k > 0 ? "," : "") + Key(f.noiseNames[k].c_str()) + "{" + Key("median") + JsonNumber(f.noiseMedian[k]) + "," +
         Key("p16") + JsonNumber(f.noise16[k]) + "," + Key("p84") + JsonNumber(f.noise84[k]) + "}";
  j += "}," + Key("priors") + "[";
  for (std::size_t k = 0; k < f.priorEcho.size(); ++k) j += (k > 0 ? "," : "") + JsonString(f.priorEcho[k]);
  return j + "]}";
}

// The audit's member of the noise object (with its leading comma).
std::string AuditJson(const AuditFindings& a) {
  std::string j = "," + Key("audit") + "{" + Key("copies") + std::to_string(a.copies);
  j += "," + Key("evaluated") + std::to_string(a.evaluated) + "," + Key("coverage") + "{";
  // Quantities that were not audited are skipped, so the index cannot tell where a comma is due.
  // If quantity 1 is skipped, quantity 2 is the first written and must have none in front.
  bool first = true;
  for (int q = 1; q <= kAuditQuantities; ++q) {
    if (!a.audited[q]) continue;
    j += (first ? "" : ",") + Key(AuditQuantityName(q)) + "{" + Key("holds") + std::to_string(a.holds[q]) + "," +
         Key("share") + JsonNumber(AuditShare(a, q)) + "," + Key("error") + JsonNumber(AuditShareError(a, q)) + "}";
    first = false;
  }
  return j + "}}";
}

}  // namespace

// The text is built front to back by plain appending. Each member after the first brings its own
// leading comma, so an optional member can be left out without disturbing its neighbours. Of the
// helpers, MeasurementSourceJson, PosteriorJson and AuditJson include that comma in what they
// return.
std::string EvaluationJson(const EvaluationInputs& in, std::uint64_t seed, const DataSet& data,
                           const CampaignResults& r, const std::vector<std::string>& failure,
                           const DirectFitResult& direct, const std::string& directFitReason) {
  const int used = r.statisticsFitCount;
  std::string failureText = "null";
  // A failed copy counts as dealt with: of 100 copies, 97 completed and 3 failed is a full run,
  // while 90 and 5 is a run that stopped short. A full run still gets the failure text when more
  // copies failed than MostFailedCopies allows. In all other cases the messages are dropped and
  // the member is null.
  if (r.completedFits + r.failedCopies < in.variationCount || r.failedCopies > MostFailedCopies(in.variationCount)) {
    std::string joined;
    // The lines become one string; JsonString then escapes the breaks, so the object stays on one
    // line.
    for (const std::string& line : failure) joined += (joined.empty() ? "" : "\n") + line;
    failureText = JsonString(joined);
  }

  std::string j = "{";
  j += Key(json_key::kFile) + JsonString(in.measurementFileName);
  j += "," + Key("seed") + std::to_string(seed);
  j += "," + Key("inputs") + "{" + Key("count") + std::to_string(in.variationCount);
  j += "," + Key("countText") + JsonString(in.variationCountText);
  j += "," + Key("factor") + JsonNumber(in.errorMagnificationFactor);
  j += "," + Key("start") + JsonPerParameter([&](int k) { return JsonNumber(in.startValues[k]); });
  j += "," + Key("varySlope") + JsonBool(in.varySlope);
  j += "," + Key("varyQuadratic") + JsonBool(in.varyQuadratic);
  // "held" is written only when at least one parameter is held, and then for all of them.
  bool anyHeld = false;
  for (int k = 1; k <= kParameterCount; ++k) anyHeld = anyHeld || in.held[k];
  if (anyHeld) j += "," + Key("held") + JsonPerParameter([&](int k) { return JsonBool(in.held[k]); });
  j += "," + Key("points") + std::to_string(data.pointCount);
  // Whether an exposure was given is judged by its text, not by the number in the model.
  if (!in.exposureText.empty()) {
    j += "," + Key("exposure") + "{" + Key("length") + JsonNumber(in.model.exposure);
    j += "," + Key("supersample") + std::to_string(in.model.supersample);
    j += "," + Key("supersampleGiven") + JsonBool(in.supersampleGiven);
    // With a supersample count given by the user the duration is written as null; otherwise it is
    // the one in the inputs.
    j += "," + Key("ingressDuration") +
         JsonNumber(in.supersampleGiven ? std::numeric_limits<long double>::quiet_NaN() : in.ingressDuration) + "}";
  }
  if (!in.limbDarkeningText.empty())
    j += "," + Key("limbDarkening") + "{" + Key("u1") + JsonNumber(in.model.u1) + "," + Key("u2") +
         JsonNumber(in.model.u2) + "}";
  j += "," + Key("resultFile") + JsonString(in.resultFileName);
  j += "," + Key("method") + JsonString(ErrorMethodName(r.noise.method));
  j += "," + Key("scaleErrors") + JsonBool(r.noise.scaled);
  if (!in.language.empty()) j += "," + Key("language") + JsonString(in.language);
  j += "}";
  j += MeasurementSourceJson(data, r);
  j += "," + Key(json_key::kCompletedFits) + std::to_string(r.completedFits);
  j += "," + Key(json_key::kFailure) + failureText;
  // The chi2 belongs to the model at the mean parameters, so without a used fit there is nothing
  // to evaluate and NaN gives null.
  j += "," + Key(json_key::kReducedChi2) + JsonNumber(used > 0 ? ReducedChi2(data, r.parameterMeans, in.model)
                                                  : std::numeric_limits<long double>::quiet_NaN());
  j += "," + Key(json_key::kParameters) + JsonPerParameter([&](int k) {
    // The fits are stored by fit and then parameter, while the quantiles need one parameter over
    // all fits, so its values are gathered first, again from index 1.
    std::vector<long double> values(used + 1);
    for (int f = 1; f <= used; ++f) values[f] = r.fitted[f][k];
    return JsonStatistics(r.parameterMeans[k], r.parameterSpreads[k], QuantilesOf(values.data(), used));
  });
  // The value arrays are held by reference to avoid copying them; r outlives this table. The order
  // must match json_key::kDurationNames.
  const struct {
    long double mean, spread;
    const DataArray& values;
  } durations[] = {{r.tEMean, r.tESpread, r.tE}, {r.tDMean, r.tDSpread, r.tD},
                   {r.fwhmMean, r.fwhmSpread, r.fwhm}};
  j += "," + Key(json_key::kDurations) + "{";
  for (std::size_t d = 0; d < std::size(durations); ++d)
    j += (d > 0 ? "," : "") + Key(json_key::kDurationNames[d]) +
         JsonStatistics(durations[d].mean, durations[d].spread, QuantilesOf(durations[d].values.data(), used));
  j += "}";
  // The fit's numbers are written even when it is not usable; "ok" and "reason" tell a reader how
  // to take them.
  j += "," + Key("directFit") + "{" + Key("ok") + JsonBool(direct.Ok());
  if (!direct.Ok()) j += "," + Key("reason") + JsonString(directFitReason);
  j += "," + Key("chi2") + JsonNumber(direct.chi2);
  j += "," + Key("parameters") + JsonPerParameter([&](int k) { return JsonNumber(direct.parameters[k]); });
  j += "," + Key("errors") + JsonPerParameter([&](int k) { return JsonNumber(direct.errors[k]); });
  j += "," + Key("correlation") + "[";
  // The matrix is written as 8 rows of 8 numbers. Indices 1..8 of the array become positions 0..7
  // in the JSON.
  for (int row = 1; row <= kParameterCount; ++row) {
    j += row > 1 ? ",[" : "[";
    for (int column = 1; column <= kParameterCount; ++column)
      j += (column > 1 ? "," : "") + JsonNumber(direct.correlation[row][column]);
    j += "]";
  }
  // The flag marks a direct-fit error above three times the spread: 0.04 against a spread of 0.01
  // is flagged, against 0.02 it is not.
  j += "]," + Key("spreadUnderstated") + JsonPerParameter([&](int k) {
    // Comparisons with NaN are false: no flag where either side is not defined.
    return JsonBool(direct.Ok() && direct.errors[k] > 3 * r.parameterSpreads[k]);
  });
  j += "}";
  const NoiseSummary& noise = r.noise;
  j += "," + Key("noise") + "{" + Key("beta") + JsonNumber(noise.beta);
  j += "," + Key("reducedChi2") + JsonNumber(noise.reducedChi2);
  j += "," + Key("scaleFactor") + (noise.scaled ? JsonNumber(noise.scaleFactor) : "null");
  j += "," + Key("arModel");
  // Settings of another method never appear as an AR model: both the method and a valid model are
  // required, otherwise the member is null.
  if (noise.method == ErrorMethod::kAutoregressive && noise.ar.valid) {
    j += "{" + Key("order") + std::to_string(noise.ar.model.Order()) + "," + Key("coefficients") + "[";
    for (std::size_t c = 0; c < noise.ar.model.coefficients.size(); ++c)
      j += (c > 0 ? "," : "") + JsonNumber(noise.ar.model.coefficients[c]);
    j += "]," + Key("innovationVariance") + JsonNumber(noise.ar.model.innovationVariance);
    j += "," + Key("corrected") + JsonBool(noise.ar.correction == NoiseCorrection::kResidualProjection) + "}";
  } else {
    j += "null";
  }
  j += "," + Key("shifts") +
       (noise.method == ErrorMethod::kPermutation ? std::to_string(noise.shiftCount) : std::string("null"));
  // The copies' fits of ar and permutation; mc's JSON stays as it was.
  if (noise.method != ErrorMethod::kMonteCarlo && noise.refusal == NoiseSummary::Refusal::kNone) {
    j += "," + Key("copies") + std::to_string(noise.copyCount);
    j += "," + Key("failedCopies") + std::to_string(noise.failedCopies);
    j += "," + Key("fromUnconvergedFit") + JsonBool(noise.fromUnconvergedFit);
  }
  if (noise.method == ErrorMethod::kPosterior) j += PosteriorJson(noise.posterior);
  // An audit that made no copies leaves no member at all, rather than one with empty coverage.
  if (noise.audit.copies > 0) j += AuditJson(noise.audit);
  // The first brace closes "noise", the second the whole object. The latter is the last brace of
  // the text, which is the one InsertJsonMember looks for.
  j += "}}";
  return j;
}

std::string SamplesCsv(const PosteriorFindings& posterior, const MeasurementSource& source) {
  const TimeSystem system = source.timeSystem;
  const bool inputT0 = system != TimeSystem::kHours;
  const std::string key = TimeSystemKey(system);
  std::string out = "k,t0,v,p,Rp,Fs,Fp,m,a";
  for (const std::string& name : posterior.noiseNames) out += "," + name;
  out += inputT0 ? ",t0_" + key + "\r\n" : "\r\n";
  // Without stored draws the result is the header line alone, still a valid table.
  if (!posterior.draws) return out;
  long long k = 0;
  // A row holds the 8 model parameters and then one value per noise name, as the header announces.
  // For ou that makes 12 columns with k, or 13 with t0 in the file's own system.
  for (const std::vector<long double>& row : *posterior.draws) {
    out += std::to_string(++k);
    for (long double x : row) out += "," + CsvNumber(x);
    if (inputT0) out += "," + CsvNumber(TimeOfHours(system, row[0], source.dayStart));
    out += "\r\n";
  }
  return out;
}
