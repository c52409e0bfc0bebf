// The pieces of a log posterior and their sum.
#include "log_posterior.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "natural_log.h"

namespace {

// Evaluates a log posterior as the sum of prior log densities and one optional log likelihood.
// Each prior works out its normalisation once, in its constructor, so LogDensity adds only what
// depends on theta. Bad bounds or a bad sigma raise no error there: they leave a NaN
// normalisation, which later evaluations return. LogPosterior sums the priors first and uses that
// sum to decide whether the likelihood runs.
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kHalfLn2Pi = 0.918938533204672741780329736405617640L;  // bc -l: l(8*a(1))/2

// Up to 10 significant digits; snprintf with %Lg follows the C locale's decimal point, and the
// program never changes LC_NUMERIC from "C" (Qt keeps it), but a "," is mended anyway.
std::string NumberText(long double x) {
  // Ten digits with sign, point and a four-digit exponent take 18 characters, so 64 leaves ample
  // room.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10Lg", x);
  std::string text = buffer;
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

// A bad index yields NaN instead of an out-of-range read or an exception.
long double Entry(const std::vector<long double>& theta, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= theta.size())
    return std::numeric_limits<long double>::quiet_NaN();
  return theta[index];
}

}  // namespace

GaussianPrior::GaussianPrior(int index, std::string name, long double mean, long double sigma)
    : index_(index), name_(std::move(name)), mean_(mean), sigma_(sigma),
      logNormalisation_(sigma > 0 ? -NaturalLog(sigma) - kHalfLn2Pi
                                  : std::numeric_limits<long double>::quiet_NaN()) {}

long double GaussianPrior::LogDensity(const std::vector<long double>& theta) const {
  const long double z = (Entry(theta, index_) - mean_) / sigma_;
  return -0.5L * z * z + logNormalisation_;
}

std::string GaussianPrior::Echo() const { return name_ + "=" + NumberText(mean_) + "\u00b1" + NumberText(sigma_); }

// For 300..320 the stored value is -ln 20, about -2.996.
UniformPrior::UniformPrior(int index, std::string name, long double low, long double high)
    : index_(index), name_(std::move(name)), low_(low), high_(high),
      logDensity_(high > low ? -NaturalLog(high - low) : std::numeric_limits<long double>::quiet_NaN()) {}

long double UniformPrior::LogDensity(const std::vector<long double>& theta) const {
  const long double x = Entry(theta, index_);
  // NaN fails both comparisons below, so without this test it would pass for a point outside the
  // support.
  if (std::isnan(x) || std::isnan(logDensity_)) return std::numeric_limits<long double>::quiet_NaN();
  return x >= low_ && x <= high_ ? logDensity_ : -kInfinity;
}

std::string UniformPrior::Echo() const { return name_ + "=" + NumberText(low_) + ".." + NumberText(high_); }

// For 0.002..30, ln high - ln low is about 9.616, which stores about -2.263.
LogUniformPrior::LogUniformPrior(int index, std::string name, long double low, long double high)
    : index_(index), name_(std::move(name)), low_(low), high_(high),
      logNormalisation_(low > 0 && high > low ? -NaturalLog(NaturalLog(high) - NaturalLog(low))
                                              : std::numeric_limits<long double>::quiet_NaN()) {}

long double LogUniformPrior::LogDensity(const std::vector<long double>& theta) const {
  const long double x = Entry(theta, index_);
  if (std::isnan(x) || std::isnan(logNormalisation_)) return std::numeric_limits<long double>::quiet_NaN();
  // The logarithm is reached only with x >= low_ > 0, so it stays finite.
  return x >= low_ && x <= high_ ? logNormalisation_ - NaturalLog(x) : -kInfinity;
}

std::string LogUniformPrior::Echo() const {
  return name_ + "=" + NumberText(low_) + ".." + NumberText(high_) + " (ln)";
}

long double LogPosterior::operator()(const std::vector<long double>& theta) const {
  long double sum = 0;
  for (const auto& prior : priors_) sum += prior->LogDensity(theta);
  // NaN plus -infinity is NaN, so one prior's rejection cannot hide another's NaN, whatever their
  // order.
  if (std::isnan(sum) || sum == -kInfinity || !likelihood_) return sum;
  return sum + likelihood_->LogLikelihood(theta);
}

std::vector<std::string> LogPosterior::EchoLines() const {
  std::vector<std::string> lines;
  for (const auto& prior : priors_) lines.push_back(prior->Echo());
  return lines;
}
