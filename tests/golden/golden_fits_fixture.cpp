// Writes a TESS SPOC-like light curve with cfitsio from a table of the golden cases' inputs
// (one row per line: time in BTJD, PDCSAP flux or "nan", its error, QUALITY; SAP flux is 0.98
// of the PDCSAP flux): primary header, binary table LIGHTCURVE with TIME, PDCSAP_FLUX,
// PDCSAP_FLUX_ERR, SAP_FLUX, SAP_FLUX_ERR, QUALITY and the keys TIMESYS, BJDREFI, BJDREFF,
// TIMEUNIT. A line "# leave out NAME" leaves that column out of the file. No date key is
// written, so the same table always gives the same bytes.
// Usage: golden_fits_fixture TABLE FITSFILE
#include <fitsio.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_fits_fixture TABLE FITSFILE\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "golden_fits_fixture: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<double> time, flux, error, sap;
  std::vector<long> quality;
  std::string line, leaveOut;
  while (std::getline(in, line)) {
    if (line.rfind("# leave out ", 0) == 0) {
      leaveOut = line.substr(12);
      continue;
    }
    std::istringstream fields(line);
    std::string t, f, e;
    long q = 0;
    if (!(fields >> t >> f >> e >> q)) {
      std::fprintf(stderr, "golden_fits_fixture: bad line \"%s\"\n", line.c_str());
      return 2;
    }
    time.push_back(std::stod(t));
    flux.push_back(f == "nan" ? std::nan("") : std::stod(f));
    error.push_back(std::stod(e));
    sap.push_back(flux.back() * 0.98);
    quality.push_back(q);
  }
  std::remove(argv[2]);
  fitsfile* file = nullptr;
  int status = 0;
  if (fits_create_file(&file, argv[2], &status) != 0) {
    fits_report_error(stderr, status);
    return 2;
  }
  long axes[1] = {0};
  fits_create_img(file, 8, 0, axes, &status);
  const std::string names[] = {"TIME", "PDCSAP_FLUX", "PDCSAP_FLUX_ERR", "SAP_FLUX", "SAP_FLUX_ERR", "QUALITY"};
  const std::string forms[] = {"D", "E", "E", "E", "E", "J"};
  std::vector<char*> ttype, tform;
  for (int k = 0; k < 6; ++k) {
    if (names[k] == leaveOut) continue;
    ttype.push_back(const_cast<char*>(names[k].c_str()));
    tform.push_back(const_cast<char*>(forms[k].c_str()));
  }
  char extension[] = "LIGHTCURVE";
  fits_create_tbl(file, BINARY_TBL, 0, static_cast<int>(ttype.size()), ttype.data(), tform.data(), nullptr,
                  extension, &status);
  char timesys[] = "TDB", unit[] = "d";
  long whole = 2457000;
  double fraction = 0;
  fits_write_key(file, TSTRING, "TIMESYS", timesys, "time system", &status);
  fits_write_key(file, TLONG, "BJDREFI", &whole, "integer part of BJD reference", &status);
  fits_write_key(file, TDOUBLE, "BJDREFF", &fraction, "fraction of BJD reference", &status);
  fits_write_key(file, TSTRING, "TIMEUNIT", unit, "time unit", &status);
  const long n = static_cast<long>(time.size());
  std::vector<double>* columns[] = {&time, &flux, &error, &sap, &error, nullptr};
  int column = 0;
  for (int k = 0; k < 6; ++k) {
    if (names[k] == leaveOut) continue;
    ++column;
    if (columns[k] != nullptr) {
      fits_write_col(file, TDOUBLE, column, 1, 1, n, columns[k]->data(), &status);
    } else {
      fits_write_col(file, TLONG, column, 1, 1, n, quality.data(), &status);
    }
  }
  fits_close_file(file, &status);
  if (status != 0) {
    fits_report_error(stderr, status);
    return 2;
  }
  return 0;
}
