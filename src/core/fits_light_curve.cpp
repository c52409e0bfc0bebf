// FITS light curves: recognising the file, the LIGHTCURVE table, its time system, dropped rows.
#include "fits_light_curve.h"

#include <fitsio.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace {

// Turns a FITS light curve into measurement points: the file is recognised by name or first bytes,
// its LIGHTCURVE table is found, time reference and unit are checked, whole columns are read into
// parallel arrays, and the rows are then filtered one by one. The cfitsio calls of the reader
// share one status, and cfitsio does nothing when entered with a status above 0. So each failed
// lookup that is tolerated must reset it before the next call, while the other failures throw and
// leave the closing to FitsFile.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Changes ASCII letters only, whatever the locale; bytes of umlauts in a file name pass through
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The open file, closed again on every way out.
struct FitsFile {
  fitsfile* file = nullptr;
  ~FitsFile() {
    // A status of its own, ignored afterwards: the destructor also runs while an exception is on
    // its way and must not throw.
    int status = 0;
    if (file != nullptr) fits_close_file(file, &status);
  }
};

std::string CfitsioText(int status) {
  char text[FLEN_STATUS] = {};
  fits_get_errstatus(status, text);
  // cfitsio keeps its messages in one stack for the whole library; emptying it stops them from
  // piling up across files.
  fits_clear_errmsg();
  return text;
}

}  // namespace

bool IsFitsFile(const std::string& fileName) {
  const std::string lower = Lower(fileName);
  // The name has to decide for gzipped files, whose first bytes are gzip's and not "SIMPLE  =". A
  // name that matches is enough, even if the file cannot be opened.
  for (const char* end : {".fits", ".fit", ".fts", ".fits.gz", ".fit.gz", ".fts.gz"})
    if (EndsWith(lower, end)) return true;
  int fd = -1;
  try {
    fd = OpenRegularFileForReading(fileName);
  } catch (const std::exception&) {
    return false;  // the text reader tells what is wrong with it
  }
  char start[9] = {};
  const ssize_t got = ::read(fd, start, sizeof start);
  ::close(fd);
  // The nine bytes have no terminator, so the length is passed along; a shorter file fails the
  // count.
  return got == static_cast<ssize_t>(sizeof start) && std::string(start, sizeof start) == "SIMPLE  =";
}

MeasurementPoints ReadFitsLightCurve(const std::string& fileName, long double errorMagnificationFactor,
                                     const MeasurementReadOptions& options) {
  // Always throws, so the code after a call to it can rely on the condition just checked.
  auto fail = [&](const std::string& problem) { throw MeasurementFileError(fileName, 0, problem); };
  // A FIFO or device must not block the reader: only regular files are opened.
  try {
    ::close(OpenRegularFileForReading(fileName));
  } catch (const TextFileError& error) {
    fail(error.Problem());
  }

  FitsFile fits;
  int status = 0;
  // The disk file as it is named: no cfitsio file name syntax ("[1]", "-", "mem://").
  if (fits_open_diskfile(&fits.file, fileName.c_str(), READONLY, &status) != 0) {
    fits.file = nullptr;
    fail("ist keine lesbare FITS-Datei (" + CfitsioText(status) + ")");
  }
  // An array because cfitsio takes a non-const char*. The version 0 below accepts any EXTVER.
  char extension[] = "LIGHTCURVE";
  if (fits_movnam_hdu(fits.file, BINARY_TBL, extension, 0, &status) != 0)
    fail("hat keine Tabelle LIGHTCURVE (" + CfitsioText(status) + ")");

  // The time reference: BJD - (BJDREFI + BJDREFF) in days.
  long referenceWhole = 0;
  double referenceFraction = 0;
  char unit[FLEN_VALUE] = {};
  if (fits_read_key(fits.file, TLONG, "BJDREFI", &referenceWhole, nullptr, &status) != 0)
    fail("LIGHTCURVE: Schlüssel BJDREFI fehlt");
  if (fits_read_key(fits.file, TDOUBLE, "BJDREFF", &referenceFraction, nullptr, &status) != 0) {
    // BJDREFF is optional and counts as 0 when it cannot be read.
    status = 0;
    fits_clear_errmsg();
    referenceFraction = 0;
  }
  if (fits_read_key(fits.file, TSTRING, "TIMEUNIT", unit, nullptr, &status) != 0) {
    status = 0;
    fits_clear_errmsg();
    unit[0] = 'd';
    unit[1] = '\0';
  }
  if (std::string(unit) != "d")
    fail("LIGHTCURVE: Zeiteinheit (TIMEUNIT) " + QuotedForMessage(unit) + ", erwartet wird \"d\"");
  MeasurementPoints read;
  // Compared exactly: 2457000 + 0 is BTJD, but 2457000 + 0.5 is refused, since the times would be
  // shifted by half a day.
  if (referenceWhole == 2457000 && referenceFraction == 0) {
    read.timeSystem = TimeSystem::kBtjd;
  } else if (referenceWhole == 2454833 && referenceFraction == 0) {
    read.timeSystem = TimeSystem::kBkjd;
  } else {
    fail("LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = " + IntegerText(referenceWhole) + " + " +
         FixedText(referenceFraction, 1, 6) + " ist weder der von TESS (2457000) noch der von "
         "Kepler (2454833)");
  }

  const std::string fluxName = options.sapFlux ? "SAP_FLUX" : "PDCSAP_FLUX";
  // Gives the 1-based column number, or 0 for a missing optional column; a missing required one
  // throws.
  auto column = [&](const std::string& name, bool required) {
    int number = 0;
    std::string copy = name;
    if (fits_get_colnum(fits.file, CASEINSEN, copy.data(), &number, &status) != 0) {
      status = 0;
      fits_clear_errmsg();
      if (required) fail("LIGHTCURVE: Spalte " + name + " fehlt");
      return 0;
    }
    return number;
  };
  const int timeColumn = column("TIME", true);
  const int fluxColumn = column(fluxName, true);
  const int errorColumn = column(fluxName + "_ERR", true);
  const int qualityColumn = column("QUALITY", false);

  long rows = 0;
  if (fits_get_num_rows(fits.file, &rows, &status) != 0) fail("LIGHTCURVE: " + CfitsioText(status));
  std::vector<double> times(static_cast<std::size_t>(rows)), fluxes(times.size()), errors(times.size());
  std::vector<long> quality(times.size(), 0);
  // Undefined table values arrive as NaN, so the row filter drops them too.
  double nan = std::nan("");
  int anyNull = 0;
  auto readColumn = [&](int number, int type, void* nullValue, void* into, const std::string& name) {
    // A table without rows skips the read and yields no points.
    if (rows > 0 && fits_read_col(fits.file, type, number, 1, 1, rows, nullValue, into, &anyNull, &status) != 0)
      fail("LIGHTCURVE: Spalte " + name + " kann nicht gelesen werden (" + CfitsioText(status) + ")");
  };
  readColumn(timeColumn, TDOUBLE, &nan, times.data(), "TIME");
  readColumn(fluxColumn, TDOUBLE, &nan, fluxes.data(), fluxName);
  readColumn(errorColumn, TDOUBLE, &nan, errors.data(), fluxName + "_ERR");
  long noQuality = 0;
  if (qualityColumn != 0) readColumn(qualityColumn, TLONG, &noQuality, quality.data(), "QUALITY");

  int flagged = 0, undefined = 0;
  for (std::size_t r = 0; r < times.size(); ++r) {
    // Tested first, so a flagged row that also holds NaN counts only as flagged.
    if (quality[r] != 0) {
      ++flagged;
      continue;
    }
    if (!std::isfinite(times[r]) || !std::isfinite(fluxes[r]) || !std::isfinite(errors[r]) || !(errors[r] > 0)) {
      ++undefined;
      continue;
    }
    MeasurementPoints::Point point;
    point.time = times[r];
    point.flux = fluxes[r];
    // A negative factor counts by its magnitude: error 2.5 with factor -2 gives 5. A factor of 0
    // refuses the file at the first row that gets here.
    point.error = std::fabs(errors[r] * errorMagnificationFactor);
    if (!std::isfinite(point.error) || point.error == 0)
      fail("LIGHTCURVE, Zeile " + IntegerText(static_cast<long long>(r + 1)) +
           ": Flussfehler ist nach der Vergrößerung null oder nicht endlich");
    read.Add(options, point, [&](const std::string& problem) {
      fail("LIGHTCURVE, Zeile " + IntegerText(static_cast<long long>(r + 1)) + ": " + problem);
    });
  }
  // The row count is the whole table's, including the rows dropped above.
  read.notes.push_back("FITS-Lichtkurve, Tabelle LIGHTCURVE, Spalten TIME, " + fluxName + ", " +
                       fluxName + "_ERR: " + IntegerText(rows) + " Zeilen");
  if (flagged > 0) read.notes.push_back(IntegerText(flagged) + " Zeilen mit QUALITY ungleich 0 weggelassen");
  if (undefined > 0)
    read.notes.push_back(IntegerText(undefined) + " Zeilen mit NaN (oder Fehler nicht positiv) weggelassen");
  if (qualityColumn == 0) read.notes.push_back("keine Spalte QUALITY: keine Zeile nach Qualität weggelassen");
  return read;
}
