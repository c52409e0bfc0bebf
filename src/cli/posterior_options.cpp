// The posterior's and the audit's options: parsing, checks, the priors in the model's units.
#include "posterior_options.h"

#include <limits>

#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "time_system.h"

namespace {

long double PriorNumber(const std::string& option, const std::string& text) {
  long double value = 0;
  if (text.empty() || ParseReal(text, value) != 0 || !std::isfinite(value) ||
      std::fabs(value) > std::numeric_limits<double>::max())
    Refuse(option, Text(Say("cli.not_number", {{"value", Quoted(text)}})));
  return value;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void TakeNoiseOption(const std::string& option, const std::string& value, BatchOptions& o) {
  if (value == "white") o.method.posterior.noise = NoiseKind::kWhite;
  else if (value == "ou") o.method.posterior.noise = NoiseKind::kWhiteAndOu;
  else Refuse(option, Text(Say("cli.noise_unknown", {{"value", Quoted(value)}})));
}

void TakeAuditOption(const std::string& option, const std::string& value, BatchOptions& o) {
  std::int32_t k = 0;
  if (ParseInteger(value, k) != 0 || k < 1 || k > kDataCapacity)
    Refuse(option, Text(Say("cli.audit_range", {{"value", Quoted(value)}})));
  o.method.auditCopies = k;
}

PriorOption ParsePriorOption(const std::string& option, const std::string& text) {
  PriorOption prior;
  prior.text = text;
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) Refuse(option, Text(Say("cli.prior_form", {{"value", Quoted(text)}})));
  const std::string name = Trimmed(text.substr(0, equals));
  for (int j = 1; j <= kParameterCount; ++j)
    if (Lower(name) == LowerParameterName(j)) prior.index = j;
  if (prior.index == 0) Refuse(option, Text(Say("cli.not_parameter", {{"value", Quoted(name)}})));
  const std::string rest = Trimmed(text.substr(equals + 1));
  std::size_t at = std::string::npos, length = 0;
  for (const char* mark : {"\xC2\xB1", "+-", "\xB1"}) {  // ± in UTF-8, +-, ± in Windows-1252
    at = rest.find(mark);
    if (at != std::string::npos) {
      length = std::string(mark).size();
      break;
    }
  }
  if (at != std::string::npos && at > 0) {
    prior.gaussian = true;
    prior.first = PriorNumber(option, Trimmed(rest.substr(0, at)));
    prior.second = PriorNumber(option, Trimmed(rest.substr(at + length)));
    if (!(prior.second > 0)) Refuse(option, Text(Say("cli.prior_sigma", {{"value", Quoted(text)}})));
    return prior;
  }
  const std::size_t dots = rest.find("..");
  if (dots == std::string::npos || dots == 0) Refuse(option, Text(Say("cli.prior_form", {{"value", Quoted(text)}})));
  prior.gaussian = false;
  prior.first = PriorNumber(option, Trimmed(rest.substr(0, dots)));
  prior.second = PriorNumber(option, Trimmed(rest.substr(dots + 2)));
  if (!(prior.first < prior.second)) Refuse(option, Text(Say("cli.prior_order", {{"value", Quoted(text)}})));
  return prior;
}

void FinishPosteriorOptions(const std::vector<std::string>& priorTexts, bool noiseGiven, BatchOptions& o) {
  const bool posterior = o.method.method == ErrorMethod::kPosterior;
  if (noiseGiven && !posterior) Refuse("noise", Text(Say("cli.only_with_posterior")));
  if (!priorTexts.empty() && !posterior) Refuse("prior", Text(Say("cli.only_with_posterior")));
  if (o.samples && !posterior) Refuse("samples", Text(Say("cli.only_with_posterior")));
  if (o.samples && !EndsWith(Lower(*o.samples), ".csv"))
    Refuse("samples", Text(Say("cli.samples_ending", {{"value", Quoted(*o.samples)}})));
  if (posterior && o.method.scaleErrors) Refuse("scale-errors", Text(Say("cli.scale_errors_posterior")));
  EvaluationInputs free = o.inputs;
  if (o.kind.kind == EventKind::kTransit) free.held[kFs] = true;
  if (o.kind.kind == EventKind::kOccultation) {
    if (!o.kind.given[kP]) free.held[kP] = true;
    if (!o.kind.given[kRp]) free.held[kRp] = true;
  }
  o.priors.clear();
  for (const std::string& text : priorTexts) {
    const PriorOption prior = ParsePriorOption("prior", text);
    if (!ParameterFree(free, prior.index))
      Refuse("prior", Text(Say("cli.prior_held", {{"name", kParameterNames[prior.index]}})));
    for (const PriorOption& other : o.priors)
      if (other.index == prior.index) Refuse("prior", Text(Say("cli.prior_twice", {{"name", kParameterNames[prior.index]}})));
    o.priors.push_back(prior);
  }
}

std::vector<ModelPriorSpec> PriorsInHours(const std::vector<PriorOption>& priors, const MeasurementSource& source) {
  std::vector<ModelPriorSpec> out;
  for (const PriorOption& p : priors) {
    ModelPriorSpec spec;
    spec.index = p.index;
    spec.gaussian = p.gaussian;
    spec.first = p.first;
    spec.second = p.second;
    if (p.index == kT0) {
      spec.first = HoursOf(source.timeSystem, p.first, source.dayStart);
      spec.second = p.gaussian ? HoursOfSpan(source.timeSystem, p.second)
                               : HoursOf(source.timeSystem, p.second, source.dayStart);
    }
    spec.echo = p.text;
    out.push_back(spec);
  }
  return out;
}
