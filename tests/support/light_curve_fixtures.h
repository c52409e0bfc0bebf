// Real-looking light curves for the reader and command-line tests: an eclipse of known parameters
// (the truth) sampled in a given time system with Gaussian noise of known sigma, written as the
// files observers bring (columns with a header, minutes of the day with a model column, reduced
// BJD with commas) and as a TESS SPOC light-curve FITS file, built with cfitsio itself.
#pragma once

#include <fitsio.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "eclipse_model.h"

struct SyntheticCurve {
  // The truth: the eclipse's parameters with t0 in hours since dayStart, dayStart in the system of
  // the file's times (0 for hours and minutes), the noise's sigma.
  ParameterVector truth;
  long double dayStart = 0;
  long double sigma = 0;
  // Per point: hours since dayStart, the noisy flux, the noise-free model.
  std::vector<long double> hours, fluxes, model;
};

// n points evenly spread over [t0 - halfSpan, t0 + halfSpan] hours, noise from a fixed seed.
inline SyntheticCurve MakeCurve(const ParameterVector& truth, long double dayStart, int n,
                                long double halfSpan, long double sigma, unsigned seed = 7) {
  SyntheticCurve c;
  c.truth = truth;
  c.dayStart = dayStart;
  c.sigma = sigma;
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int i = 0; i < n; ++i) {
    const long double h = truth[kT0] - halfSpan + 2 * halfSpan * i / (n - 1);
    const long double m = ModelFlux(truth, h);
    c.hours.push_back(h);
    c.model.push_back(m);
    c.fluxes.push_back(m + sigma * noise(engine));
  }
  return c;
}

// The sample's eclipse (a small body behind a unit disk) with t0 at `t0Hours`.
inline ParameterVector SampleEclipse(long double t0Hours, long double scale = 1) {
  return MakeParameterVector(t0Hours, 11.24L, 0.72L, 0.0707L, 0, 0.3926L * scale, 0, 0);
}

inline std::string Formatted(const char* format, long double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, x);
  return buffer;
}

// A SPOC-like light curve: primary header, binary table LIGHTCURVE with TIME (BTJD, days),
// PDCSAP_FLUX and SAP_FLUX with their _ERR columns, QUALITY (or as `qualityName` says); header keys TIMESYS, BJDREFI,
// BJDREFF, TIMEUNIT. Rows listed in `flagged` get QUALITY 1024, rows in `nanRows` a NaN flux.
// `leaveOut` names a column not to write. A name ending in ".gz" makes cfitsio gzip the file.
struct FitsCurveOptions {
  std::vector<int> flagged, nanRows;
  std::string leaveOut;
  long referenceWhole = 2457000;
  std::string qualityName = "QUALITY";  // Kepler's files call the flags SAP_QUALITY
};

inline bool WriteSpocFits(const std::string& fileName, const SyntheticCurve& c,
                          const FitsCurveOptions& options = {}) {
  fitsfile* f = nullptr;
  int status = 0;
  if (fits_create_file(&f, fileName.c_str(), &status) != 0) return false;
  long axes[1] = {0};
  fits_create_img(f, 8, 0, axes, &status);
  std::vector<std::string> names = {"TIME", "PDCSAP_FLUX", "PDCSAP_FLUX_ERR", "SAP_FLUX", "SAP_FLUX_ERR",
                                    options.qualityName};
  std::vector<std::string> forms = {"D", "E", "E", "E", "E", "J"};
  std::vector<char*> ttype, tform;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == options.leaveOut) continue;
    ttype.push_back(names[k].data());
    tform.push_back(forms[k].data());
  }
  char extension[] = "LIGHTCURVE";
  fits_create_tbl(f, BINARY_TBL, 0, static_cast<int>(ttype.size()), ttype.data(), tform.data(), nullptr,
                  extension, &status);
  char timesys[] = "TDB", unit[] = "d";
  long whole = options.referenceWhole;
  double fraction = 0;
  fits_write_key(f, TSTRING, "TIMESYS", timesys, "time system", &status);
  fits_write_key(f, TLONG, "BJDREFI", &whole, "integer part of BJD reference", &status);
  fits_write_key(f, TDOUBLE, "BJDREFF", &fraction, "fraction of BJD reference", &status);
  fits_write_key(f, TSTRING, "TIMEUNIT", unit, "time unit", &status);
  const long n = static_cast<long>(c.hours.size());
  std::vector<double> time(n), flux(n), error(n, static_cast<double>(c.sigma)), sap(n);
  std::vector<long> quality(n, 0);
  for (long i = 0; i < n; ++i) {
    time[i] = static_cast<double>(c.dayStart + c.hours[i] / 24);
    flux[i] = static_cast<double>(c.fluxes[i]);
    sap[i] = flux[i] * 0.98;
  }
  for (int r : options.flagged) quality[r] = 1024;
  for (int r : options.nanRows) flux[r] = std::nan("");
  int column = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == options.leaveOut) continue;
    ++column;
    if (names[k] == "TIME") fits_write_col(f, TDOUBLE, column, 1, 1, n, time.data(), &status);
    if (names[k] == "PDCSAP_FLUX") fits_write_col(f, TDOUBLE, column, 1, 1, n, flux.data(), &status);
    if (names[k] == "SAP_FLUX") fits_write_col(f, TDOUBLE, column, 1, 1, n, sap.data(), &status);
    if (names[k] == "PDCSAP_FLUX_ERR" || names[k] == "SAP_FLUX_ERR")
      fits_write_col(f, TDOUBLE, column, 1, 1, n, error.data(), &status);
    if (names[k] == options.qualityName) fits_write_col(f, TLONG, column, 1, 1, n, quality.data(), &status);
  }
  fits_close_file(f, &status);
  return status == 0;
}

// Edits the LIGHTCURVE table of a written file through cfitsio: `edit(file, status)` changes keys
// or columns as a crafted or unusual file has them.
template <typename Edit>
inline bool EditLightCurve(const std::string& fileName, Edit edit) {
  fitsfile* f = nullptr;
  int status = 0;
  if (fits_open_diskfile(&f, fileName.c_str(), READWRITE, &status) != 0) return false;
  char extension[] = "LIGHTCURVE";
  if (fits_movnam_hdu(f, BINARY_TBL, extension, 0, &status) == 0) edit(f, status);
  fits_close_file(f, &status);
  return status == 0;
}

// The bytes of a FITS file with the value of the first header card `key` replaced, right-aligned
// in columns 11 to 30: for headers that no cfitsio call writes, such as a row count the file
// cannot hold. Empty when there is no such card.
inline std::string WithCardValue(std::string bytes, const std::string& key, const std::string& value) {
  std::string start = key;
  start.resize(8, ' ');
  start += "= ";
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    if (bytes.compare(at, start.size(), start) != 0) continue;
    std::string field = value.size() < 20 ? std::string(20 - value.size(), ' ') + value : value;
    field.resize(70, ' ');
    bytes.replace(at + 10, 70, field);
    return bytes;
  }
  return {};
}
