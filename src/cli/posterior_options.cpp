// The posterior's and the audit's options: parsing, checks, the priors in the model's units.
#include "posterior_options.h"

#include <cmath>
#include <limits>

#include "fit_campaign.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_file.h"
#include "time_system.h"

namespace {

// Checks the options of the posterior and the audit, and turns priors as typed into numbers for
// the model. The noise and audit values are stored one by one, while the priors' texts are judged
// together with the method, the kind and the held parameters. CheckPosteriorOptions parses each
// prior and collects the accepted ones, which PriorsInHours then converts from the file's time
// system. Problems come back as message texts, empty when there is none. A prior's numbers must be
// finite and within the range of a double.
bool PriorNumber(const std::string& text, long double& value) {
  return !text.empty() && ParseReal(text, value) == 0 && std::isfinite(value) &&
         std::fabs(value) <= std::numeric_limits<double>::max();
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The two numbers around a separator.
std::string Numbers(const std::string& rest, std::size_t at, std::size_t length, PriorOption& prior) {
  // In "0.5 +- 0.02" the separator stands at 4 with length 2, which leaves "0.5" and "0.02" after
  // trimming.
  const std::string first = Trimmed(rest.substr(0, at)), second = Trimmed(rest.substr(at + length));
  if (!PriorNumber(first, prior.first)) return Text(Say("cli.not_number", {{"value", Quoted(first)}}));
  if (!PriorNumber(second, prior.second)) return Text(Say("cli.not_number", {{"value", Quoted(second)}}));
  return "";
}

}  // namespace

std::string TakeNoiseValue(const std::string& value, PosteriorSettings& posterior) {
  if (value == "white") posterior.noise = NoiseKind::kWhite;
  else if (value == "ou") posterior.noise = NoiseKind::kWhiteAndOu;
  else return Text(Say("cli.noise_unknown", {{"value", Quoted(value)}}));
  return "";
}

std::string TakeAuditValue(const std::string& value, MethodSettings& method) {
  std::int32_t k = 0;
  // A refused value leaves the number of copies as it was.
  if (ParseInteger(value, k) != 0 || k < 1 || k > kDataCapacity)
    return Text(Say("cli.audit_range", {{"value", Quoted(value)}}));
  method.auditCopies = k;
  return "";
}

std::string ParsePriorText(const std::string& text, PriorOption& prior) {
  prior = PriorOption();
  prior.text = text;
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return Text(Say("cli.prior_form", {{"value", Quoted(text)}}));
  const std::string name = Trimmed(text.substr(0, equals));
  // Parameters count from 1, so an index still 0 after the loop means that no name matched.
  for (int j = 1; j <= kParameterCount; ++j)
    if (Lower(name) == LowerParameterName(j)) prior.index = j;
  if (prior.index == 0) return Text(Say("cli.not_parameter", {{"value", Quoted(name)}}));
  const std::string rest = Trimmed(text.substr(equals + 1));
  // The UTF-8 form must be tried before the single byte, which is also its second byte: otherwise
  // "0.5±0.02" would be split inside the sign and leave a stray byte on the first number.
  for (const std::string mark : {"\xC2\xB1", "+-", "\xB1"}) {  // ± in UTF-8, +-, ± in Windows-1252
    const std::size_t at = rest.find(mark);
    // A mark at the very start has no number before it and does not count as this form.
    if (at == std::string::npos || at == 0) continue;
    prior.gaussian = true;
    const std::string problem = Numbers(rest, at, mark.size(), prior);
    if (!problem.empty()) return problem;
    if (!(prior.second > 0)) return Text(Say("cli.prior_sigma", {{"value", Quoted(text)}}));
    return "";
  }
  const std::size_t dots = rest.find("..");
  if (dots == std::string::npos || dots == 0) return Text(Say("cli.prior_form", {{"value", Quoted(text)}}));
  prior.gaussian = false;
  const std::string problem = Numbers(rest, dots, 2, prior);
  if (!problem.empty()) return problem;
  // Equal limits are refused too, as they leave no width; "0.1..0.3" splits at 3 and passes.
  if (!(prior.first < prior.second)) return Text(Say("cli.prior_order", {{"value", Quoted(text)}}));
  return "";
}

// Returns at the first problem, with `option` naming the option at fault; otherwise `option` is
// not written. After a refused prior the list still holds those accepted before it, so use it only
// when the result is empty.
std::string CheckPosteriorOptions(const PosteriorOptionsGiven& given, const EvaluationInputs& inputs,
                                  const KindOptions& kind, const MethodSettings& method,
                                  std::vector<PriorOption>& priors, std::string& option) {
  const bool posterior = method.method == ErrorMethod::kPosterior;
  auto problem = [&option](const char* name, const std::string& text) {
    option = name;
    return text;
  };
  if (given.noise && !posterior) return problem("noise", Text(Say("cli.only_with_posterior")));
  if (!given.priorTexts.empty() && !posterior) return problem("prior", Text(Say("cli.only_with_posterior")));
  if (given.samples && !posterior) return problem("samples", Text(Say("cli.only_with_posterior")));
  // With no samples name the text is ".csv" itself, so the ending passes and the name is read only
  // when one was given.
  const std::string lower = given.samples ? Lower(*given.samples) : ".csv";
  if (!EndsWith(lower, ".csv"))
    return problem("samples", Text(Say("cli.samples_ending", {{"value", Quoted(*given.samples)}})));
  if (posterior && method.scaleErrors) return problem("scale-errors", Text(Say("cli.scale_errors_posterior")));
  // A copy, so that the kind's extra held parameters count for this check without changing the
  // caller's inputs. In an occultation kP and kRp count as held unless given, and a prior on them
  // is then refused.
  EvaluationInputs free = inputs;
  if (kind.kind == EventKind::kTransit) free.held[kFs] = true;
  if (kind.kind == EventKind::kOccultation) {
    if (!kind.given[kP]) free.held[kP] = true;
    if (!kind.given[kRp]) free.held[kRp] = true;
  }
  priors.clear();
  for (const std::string& text : given.priorTexts) {
    PriorOption prior;
    const std::string refused = ParsePriorText(text, prior);
    if (!refused.empty()) return problem("prior", refused);
    if (!ParameterFree(free, prior.index))
      return problem("prior", Text(Say("cli.prior_held", {{"name", kParameterNames[prior.index]}})));
    // Compared by index, so the same name typed in another case is caught as well.
    for (const PriorOption& other : priors)
      if (other.index == prior.index)
        return problem("prior", Text(Say("cli.prior_twice", {{"name", kParameterNames[prior.index]}})));
    priors.push_back(prior);
  }
  return "";
}

std::vector<ModelPriorSpec> PriorsInHours(const std::vector<PriorOption>& priors, const MeasurementSource& source) {
  std::vector<ModelPriorSpec> out;
  for (const PriorOption& p : priors) {
    ModelPriorSpec spec;
    spec.index = p.index;
    spec.gaussian = p.gaussian;
    spec.first = p.first;
    spec.second = p.second;
    // Only t0 depends on the file's time system. A Gaussian's second number is a width and takes
    // no day start, so 6 minutes become 0.1 hours; a range's second number is itself a time and is
    // converted like the first.
    if (p.index == kT0) {
      spec.first = HoursOf(source.timeSystem, p.first, source.dayStart);
      spec.second = p.gaussian ? HoursOfSpan(source.timeSystem, p.second)
                               : HoursOf(source.timeSystem, p.second, source.dayStart);
    }
    // The text as typed keeps the file's own units, which the converted numbers no longer show.
    spec.echo = p.text;
    out.push_back(spec);
  }
  return out;
}
