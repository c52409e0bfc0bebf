// The fit campaign with random variations and its statistics.
#include "fit_campaign.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "number_text.h"
#include "text_file.h"

namespace {

// Repeats a fit on randomly varied copies of the measured fluxes and turns the scatter of the
// results into means and spreads. RunFitCampaign prepares each variation, calls MRQMIN until chi²
// settles, and stores parameters and durations under the fit's number, counted from 1.
// ComputeStatistics has to run afterwards, because it reads those arrays up to completedFits. A
// duration that cannot be computed is stored as this NaN, which MeanAndSpread leaves out.
constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

// Upper probability limits of the bands 1..5 (|deviation| below 0.5, 1, 1.5, 2, 2.5 sigma).
constexpr long double kBandLimits[] = {0.383L, 0.6826L, 0.8664L, 0.9546L, 0.9876L};

// The log is replaced as a whole, so it never ends in a partly written number. A chi² that is no
// finite number gets one fixed text, whatever sign or spelling the arithmetic left in it.
void WriteChi2Log(const std::string& fileName, long double chi2) {
  AppendLinesByReplacing(fileName, {std::isfinite(chi2) ? FixedText(chi2, 10, 3) : kChi2NotFinite});
}

// Reads values[1] to values[count] in two passes, skipping NaN in both so that the divisor counts
// only defined entries. For 2, NaN, 4 the mean is 3 and the spread sqrt(2 / 1), about 1.414.
// Without a defined entry both results are NaN.
void MeanAndSpread(const long double* values, int count, long double& mean, long double& spread) {
  long double sum = 0;
  int defined = 0;
  for (int k = 1; k <= count; ++k) {
    if (std::isnan(values[k])) continue;
    sum += values[k];
    ++defined;
  }
  if (defined == 0) {
    mean = spread = kUndefined;
    return;
  }
  mean = sum / defined;
  long double squares = 0;
  for (int k = 1; k <= count; ++k) {
    if (std::isnan(values[k])) continue;
    squares += (values[k] - mean) * (values[k] - mean);
  }
  // A single defined value is divided by 1 instead of 0 and so gets spread 0, not NaN.
  spread = std::sqrt(squares / (defined > 1 ? defined - 1 : defined));
}

}  // namespace

void MersenneTwisterRandom::SeedFromClock() {
  Seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void MersenneTwisterRandom::Seed(std::uint64_t seed) { engine_.seed(seed); }

long double MersenneTwisterRandom::Uniform() {
  // Exact in the 64-bit mantissa, so at most 1 - 2^-64.
  return std::ldexp(static_cast<long double>(engine_()), -64);
}

// Zero counts as positive, so the result is never 0 and a draw of exactly 0.5 in VaryValue still
// moves the value.
long double SignOf(long double x) { return x >= 0 ? 1.0L : -1.0L; }

// Takes exactly two draws, in a fixed order, so a seeded source repeats the same variations. The
// first draw sets the size of the shift, the second its sign. With value 10, sigma 2, u1 = 0.7 and
// u2 = 0.2, the band is 3, the offset 2 + 0.7 = 2.7 and the result 7.3.
long double VaryValue(long double value, long double sigma, RandomSource& random) {
  const long double u1 = random.Uniform();
  int band = 1;
  while (band <= 5 && !(u1 < kBandLimits[band - 1])) ++band;
  const long double u2 = random.Uniform();
  const long double sign = SignOf((u2 - 0.5L) * 2);
  // A u1 of 0.9876 or more passes all five limits and leaves band 6, so the offset stays below 3
  // sigma.
  const long double offset = sigma * 0.5L * (band - 1) + u1 * 0.5L * sigma;
  return value + sign * offset;
}

// varyQuadratic has no effect unless varySlope is set too.
int FreeParameterCount(bool varySlope, bool varyQuadratic) {
  if (!varySlope) return 6;
  return varyQuadratic ? 8 : 7;
}

void PrepareVariation(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                      FitWork& work) {
  // Starts from the measured fluxes each time, not from the last varied ones, so the noise does
  // not add up from fit to fit.
  for (int i = 1; i <= data.pointCount; ++i)
    data.variedFluxes[i] = VaryValue(data.measuredFluxes[i], data.fluxErrors[i], random);
  work.parameters = inputs.startValues;
  for (int i = 1; i <= kMatrixSize; ++i) work.lista[i] = i;
  work.freeCount = FreeParameterCount(inputs.varySlope, inputs.varyQuadratic);
}

// Each duration is a chord length divided by v. With rp = 0.1, p = 0 and v = 2, tE is 1.1, tD is
// 0.9 and fwhm is 1.
void EclipseDurations(const ParameterVector& fitted, long double& tE, long double& tD,
                      long double& fwhm) {
  const long double v = fitted[kV];
  const long double p = fitted[kP];
  const long double rp = fitted[kRp];
  tE = kUndefined;
  tD = kUndefined;
  const long double outer = (rp + 1) * (rp + 1) - p * p;
  if (outer >= 0 && v != 0) tE = std::sqrt(outer) * (2 / v);
  // Here the inner chord has vanished, so tD is a defined 0 even when tE is undefined.
  if (p >= 1 - rp) {
    tD = 0;
  } else {
    const long double inner = (1 - rp) * (1 - rp) - p * p;
    if (inner >= 0 && v != 0) tD = std::sqrt(inner) * (2 / v);
  }
  if (!std::isfinite(tE)) tE = kUndefined;
  if (!std::isfinite(tD)) tD = kUndefined;
  // NaN in either duration carries over to fwhm.
  fwhm = (tE + tD) * 0.5L;
}

bool RunFitCampaign(const EvaluationInputs& inputs, DataSet& data, RandomSource& random,
                    const EvaluationOutput& output, const std::string& chi2LogFileName,
                    CampaignResults& results) {
  FitWork& work = results.work;
  work.fitter.messages = output.FitterMessages();
  results.completedFits = 0;
  long double chi2 = 10;
  long double lambda = 0;
  bool ok = true;

  auto fitFailed = [&](const std::string& reason) {
    if (!reason.empty()) {
      output.ConsoleLine(reason);
      output.ResultLine(reason);
    }
    output.ConsoleLine("fehlgeschlagen!");
    output.ResultLine("fehlgeschlagen!");
  };

  for (int k = 1; k <= inputs.variationCount; ++k) {
    PrepareVariation(inputs, data, random, work);
    // A negative lambda tells MRQMIN to initialise a new fit. MRQMIN changes lambda as it goes, so
    // it must be reset for every variation.
    lambda = -0.1L;
    bool failed = false;
    for (int calls = 1;; ++calls) {
      // Saved first because MRQMIN overwrites chi2.
      const long double previous = chi2;
      MRQMIN(data.times.data(), data.variedFluxes.data(), data.fluxErrors.data(), data.pointCount,
             work.parameters, kParameterCount, work.lista, work.freeCount, work.covariance,
             work.curvature, chi2, lambda, ok, work.fitter);
      if (!ok) {
        fitFailed("");
        failed = true;
        break;
      }
      // Must come before the convergence test: comparisons with NaN are false, so the loop would
      // otherwise run on to the iteration limit.
      if (!std::isfinite(chi2)) {
        ok = false;
        fitFailed("Fit " + IntegerText(k) + ": chi² ist keine endliche Zahl");
        failed = true;
        break;
      }
      // Only a small real decrease ends the fit. 52.30 to 52.25 stops, while an unchanged or
      // higher chi² leads to another call.
      if (std::fabs(previous - chi2) < 0.1L && previous > chi2) break;
      // Tested after convergence, so a fit that settles on the last allowed call still counts.
      if (calls == kMaxFitIterations) {
        ok = false;
        fitFailed("Fit " + IntegerText(k) + ": keine Konvergenz nach " +
                  IntegerText(kMaxFitIterations) + " Schritten");
        failed = true;
        break;
      }
    }
    // One failed fit ends the whole campaign; the earlier fits stay stored and counted in
    // completedFits.
    if (failed) break;

    // Leaves the covariance matrix; a singular matrix here only leaves its message.
    lambda = 0;
    MRQMIN(data.times.data(), data.variedFluxes.data(), data.fluxErrors.data(), data.pointCount,
           work.parameters, kParameterCount, work.lista, work.freeCount, work.covariance,
           work.curvature, chi2, lambda, ok, work.fitter);

    results.fitted[k] = work.parameters;
    // Only the first fit supplies the model curve in data.fluxes. Later variations are unaffected,
    // as they read measuredFluxes.
    if (k == 1) {
      for (int j = 1; j <= data.pointCount; ++j)
        data.fluxes[j] = ModelFlux(results.fitted[1], data.times[j]);
    }
    EclipseDurations(results.fitted[k], results.tE[k], results.tD[k], results.fwhm[k]);
    results.completedFits = k;
  }

  // The sink refers to `output`, which the caller may discard after this call.
  work.fitter.messages = nullptr;
  results.chi2 = chi2;
  results.ok = ok;
  WriteChi2Log(chi2LogFileName, chi2);
  return ok;
}

void ComputeStatistics(std::int32_t n, CampaignResults& results) {
  // Never reads beyond the stored fits: a request for 100 after 37 completed fits uses 37.
  const int count = n < results.completedFits ? n : results.completedFits;
  results.statisticsFitCount = count > 0 ? count : 0;
  for (int j = 1; j <= kParameterCount; ++j) {
    if (count > 1) {
      long double sum = 0;
      for (int k = 1; k <= count; ++k) sum += results.fitted[k][j];
      const long double mean = sum / count;
      long double squares = 0;
      for (int k = 1; k <= count; ++k)
        squares += (results.fitted[k][j] - mean) * (results.fitted[k][j] - mean);
      results.parameterMeans[j] = mean;
      results.parameterSpreads[j] = std::sqrt(squares / (count - 1));
    } else if (count == 1) {
      results.parameterMeans[j] = results.fitted[1][j];
      results.parameterSpreads[j] = 0;
    } else {
      results.parameterMeans[j] = kUndefined;
      results.parameterSpreads[j] = kUndefined;
    }
  }
  const int used = count > 0 ? count : 0;
  // The durations go through MeanAndSpread because some may be NaN, so their averages can rest on
  // fewer fits than the parameter means.
  MeanAndSpread(results.tE.data(), used, results.tEMean, results.tESpread);
  MeanAndSpread(results.tD.data(), used, results.tDMean, results.tDSpread);
  MeanAndSpread(results.fwhm.data(), used, results.fwhmMean, results.fwhmSpread);
}
