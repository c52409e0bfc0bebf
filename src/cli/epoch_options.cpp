// The epoch series' options.
#include "epoch_options.h"

#include <cmath>

#include "message_catalogue.h"
#include "number_text.h"
#include "text_file.h"

namespace {

// ParseReal returns 0 on success. The extra test refuses infinities and NaN, so the range checks
// of the callers only meet finite numbers.
bool RealOf(const std::string& text, long double& value) {
  return ParseReal(text, value) == 0 && std::isfinite(value);
}

}  // namespace

std::string TakeEpochValue(const std::string& option, const std::string& value, EpochCommandLine& line) {
  EpochSeriesOptions& e = line.series;
  // Noted apart from the series, whose fields do not tell a given value from a default one. The
  // marks are set before the value is checked, so they stay set when it is refused.
  if (option == "epoch-window") line.windowGiven = true;
  if (option == "secondary-phase") line.phaseGiven = true;
  if (option == "ephemeris") {
    // Exactly one comma is needed: "2455000.5,3.2" splits into T0 and P, while "1,2,3" is refused
    // for its form.
    const std::size_t comma = value.find(',');
    long double t0 = 0, period = 0;
    if (comma == std::string::npos || value.find(',', comma + 1) != std::string::npos ||
        !RealOf(value.substr(0, comma), t0) || !RealOf(value.substr(comma + 1), period))
      return Text(Say("cli.ephemeris_form", {{"value", Quoted(value)}}));
    if (!(period > 0)) return Text(Say("cli.ephemeris_period", {{"value", Quoted(value.substr(comma + 1))}}));
    e.active = true;
    e.t0 = t0;
    e.period = period;
    return "";
  }
  if (option == "epoch-window") {
    long double n = 0;
    if (!RealOf(value, n)) return Text(Say("cli.not_number", {{"value", Quoted(value)}}));
    // Zero is excluded and 1000 itself is allowed.
    if (!(n > 0) || n > 1000) return Text(Say("cli.epoch_window_range", {{"value", Quoted(value)}}));
    e.windowDurations = n;
    return "";
  }
  if (option == "secondary-phase") {
    long double phase = 0;
    if (!RealOf(value, phase)) return Text(Say("cli.not_number", {{"value", Quoted(value)}}));
    // Both ends are excluded, as a phase of 0 or 1 would put the secondary on the primary.
    if (!(phase > 0 && phase < 1)) return Text(Say("cli.secondary_phase_range", {{"value", Quoted(value)}}));
    // Giving the phase switches the secondaries on by itself; --secondary is not needed beside it.
    e.secondaries = true;
    e.secondaryPhase = phase;
    return "";
  }
  if (option == "secondary") {
    e.secondaries = true;
    return "";
  }
  if (option == "shared-shape") {
    e.sharedShape = true;
    return "";
  }
  // Any other option name changes nothing and is reported as taken, so the caller has to pass only
  // the names handled above.
  return "";
}

std::optional<std::pair<std::string, std::string>> EpochOptionsProblem(const EpochCommandLine& line,
                                                                       const EpochOptionContext& c) {
  const EpochSeriesOptions& e = line.series;
  if (!e.active) {
    // The first given entry is the one reported. Since --secondary-phase sets `secondaries` too,
    // the "secondary" entry counts only without a phase; otherwise the message would name an
    // option the user may not have typed.
    const struct {
      const char* name;
      bool given;
    } needing[] = {{"epoch-window", line.windowGiven},
                   {"secondary", e.secondaries && !line.phaseGiven},
                   {"secondary-phase", line.phaseGiven},
                   {"shared-shape", e.sharedShape},
                   {"timings", c.timings},
                   {"oc-figure", c.ocFigure}};
    for (const auto& option : needing)
      if (option.given) return std::make_pair(std::string(option.name), Text(Say("cli.only_with_ephemeris")));
    return std::nullopt;
  }
  if (c.t0Given) return std::make_pair(std::string("t0"), Text(Say("cli.t0_with_ephemeris")));
  if (c.builtinStarts) return std::make_pair(std::string("starts"), Text(Say("cli.builtin_with_ephemeris")));
  // `value` is a reference to the member of `c`, not a copy: the choice of message below
  // recognises the samples by comparing addresses.
  const struct {
    const char* name;
    const std::optional<std::string>& value;
  } outputs[] = {{"picture", c.picture}, {"figure", c.figure}, {"corner", c.corner}, {"samples", c.samples}};
  for (const auto& output : outputs) {
    if (!output.value || output.value->find("{epoch}") != std::string::npos) continue;
    const std::string value = Quoted(*output.value);
    return std::make_pair(std::string(output.name),
                          Text(&output.value == &c.samples
                                   ? Say("cli.epoch_samples_placeholder", {{"value", value}, {"epoch", "{epoch}"}})
                                   : Say("cli.epoch_placeholder", {{"value", value}, {"epoch", "{epoch}"}})));
  }
  return std::nullopt;
}

// The search goes on in the pattern behind the placeholder just replaced, so inserted text is
// never searched. "a_{epoch}_{epoch}.png" with "12s" gives "a_12s_12s.png", and a pattern without
// the placeholder comes back unchanged.
std::string EpochOutputName(const std::string& pattern, const std::string& epochName) {
  std::string out;
  const std::string key = "{epoch}";
  std::size_t from = 0;
  for (std::size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key, from)) {
    out += pattern.substr(from, at - from) + epochName;
    from = at + key.size();
  }
  return out + pattern.substr(from);
}
