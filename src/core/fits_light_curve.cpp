// FITS light curves: recognising the file, the LIGHTCURVE table, its time system, dropped rows.
#include "fits_light_curve.h"

#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "number_text.h"
#include "text_file.h"

namespace {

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

// The most a gzipped file may expand to, and the most a tile-compressed table may hold: a light
// curve of the point limit's 100,000 rows needs about 10 MB, so this leaves room for wide tables
// and many extensions while a file that expands without end cannot take the memory.
constexpr std::size_t kMaxExpandedBytes = std::size_t{128} << 20;
const char* const kMaxExpandedText = "128 MiB";

// Rows read at a time: the columns of the whole table are never held at once.
constexpr long kRowsPerBlock = 4096;

// A gzip file's content, expanded until it ends or exceeds kMaxExpandedBytes (then `tooLarge`).
// Several gzip members one after the other are one content, as gunzip makes of them.
struct Expanded {
  CoreMessage problem;  // no id: read
  bool tooLarge = false;
  std::size_t size = 0;
  void* bytes = nullptr;  // malloc'ed: cfitsio's memory file takes it as it is
  ~Expanded() { std::free(bytes); }
};

void ExpandGzip(int fd, Expanded& out) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    out.problem = Say("gzip.no_zlib");
    return;
  }
  std::size_t capacity = 0;
  std::vector<unsigned char> input(1 << 16);
  bool ended = false;  // the last member is complete
  for (;;) {
    if (z.avail_in == 0) {
      const ssize_t got = ::read(fd, input.data(), input.size());
      if (got < 0) {
        out.problem = Say("gzip.read_error");
        break;
      }
      if (got == 0) {
        if (!ended) out.problem = Say("gzip.truncated");
        break;
      }
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    if (ended) {
      // Another member may follow the one that ended; anything else after it (the zeros some
      // tools pad with) is ignored, as gunzip does.
      if (z.next_in[0] != 0x1f) break;
      if (inflateReset(&z) != Z_OK) {
        out.problem = Say("gzip.cannot_continue");
        break;
      }
      ended = false;
    }
    if (out.size == capacity) {
      if (capacity == kMaxExpandedBytes) {
        out.tooLarge = true;
        break;
      }
      const std::size_t grown = std::min(kMaxExpandedBytes, std::max<std::size_t>(capacity * 2, 1 << 20));
      void* moved = std::realloc(out.bytes, grown);
      if (moved == nullptr) {
        out.problem = Say("gzip.no_memory");
        break;
      }
      out.bytes = moved;
      capacity = grown;
    }
    z.next_out = static_cast<unsigned char*>(out.bytes) + out.size;
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - out.size, 1 << 30));
    const uInt before = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    out.size += before - z.avail_out;
    if (result == Z_STREAM_END) {
      ended = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      out.problem = z.msg != nullptr ? Say("gzip.damaged_detail", {{"detail", z.msg}}) : Say("gzip.damaged");
      break;
    }
  }
  inflateEnd(&z);
}

// A number as short as it can be written and still be read back as the same double.
std::string ShortestText(double x) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// A reference value for a message: as before with `decimals` decimals where that shows it exactly
// enough to read back the same double, else in full so that the difference shows.
std::string ReferenceText(double x, int decimals) {
  if (decimals == 0) {
    if (std::fabs(x) < 4294967296.0 && x == std::floor(x)) return IntegerText(static_cast<long long>(x));
    return ShortestText(x);
  }
  const std::string fixed = FixedText(x, 1, decimals);
  long double back = 0;
  if (std::isfinite(x) && ParseReal(fixed, back) == 0 && static_cast<double>(back) == x) return fixed;
  return ShortestText(x);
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
  auto fail = [&](const CoreMessage& problem) { throw MeasurementFileError(fileName, 0, problem); };
  // A FIFO or device must not block the reader: only regular files are opened.
  int fd = -1;
  try {
    fd = OpenRegularFileForReading(fileName);
  } catch (const TextFileError& error) {
    throw MeasurementFileError(fileName, 0, error.Problem());  // the text file layer's words
  }
  // What cfitsio would expand of a gzipped file without limit is expanded here, bounded.
  Expanded expanded;
  unsigned char magic[2] = {};
  const bool gzipped = ::read(fd, magic, sizeof magic) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0;
  if (gzipped && ::lseek(fd, 0, SEEK_SET) == 0) ExpandGzip(fd, expanded);
  ::close(fd);
  if (gzipped && expanded.tooLarge)
    fail(Say("fits.too_large_expanded", {{"most", kMaxExpandedText}}));
  if (gzipped && !expanded.problem.id.empty()) {
    CoreMessage problem = Say("fits.not_readable");
    problem.items = {expanded.problem};
    fail(problem);
  }
  // The bytes the file holds, against which the table's rows are checked.
  const long long fileBytes = gzipped ? static_cast<long long>(expanded.size) : sized ? info.st_size : 0;

  FitsFile fits;
  int status = 0;
  // A gzipped file from its expanded bytes, any other as the disk file it is named: no cfitsio
  // file name syntax ("[1]", "-", "mem://").
  if (gzipped ? fits_open_memfile(&fits.file, "gzip", READONLY, &expanded.bytes, &expanded.size, 0, nullptr,
                                  &status) != 0
              : fits_open_diskfile(&fits.file, fileName.c_str(), READONLY, &status) != 0) {
    fits.file = nullptr;
    fail(Say("fits.not_readable_detail", {{"detail", CfitsioText(status)}}));
  }
  char extension[] = "LIGHTCURVE";
  if (fits_movnam_hdu(fits.file, BINARY_TBL, extension, 0, &status) != 0)
    fail(Say("fits.no_lightcurve", {{"detail", CfitsioText(status)}}));

  // The rows the header claims must be in the file before anything is allocated for them.
  auto checkRows = [&](long long available) {
    LONGLONG rows = 0, width = 0, headStart = 0, dataStart = 0, dataEnd = 0;
    if (fits_get_num_rowsll(fits.file, &rows, &status) != 0 ||
        fits_read_key(fits.file, TLONGLONG, "NAXIS1", &width, nullptr, &status) != 0 ||
        fits_get_hduaddrll(fits.file, &headStart, &dataStart, &dataEnd, &status) != 0)
      fail(Say("fits.table_detail", {{"detail", CfitsioText(status)}}));
    const long long room = std::max<long long>(available - dataStart, 0);
    if (rows < 0 || width < 0 || (rows > 0 && room / std::max<LONGLONG>(width, 1) < rows))
      fail(Say("fits.rows_without_room",
               {{"rows", IntegerText(rows)}, {"width", IntegerText(width)}, {"room", IntegerText(room)}}));
  };
  checkRows(fileBytes);

  // A tile-compressed table (fpack -table) is expanded into memory, bounded as a gzipped file.
  FitsFile uncompressed;
  int compressedTable = 0;
  if (fits_read_key(fits.file, TLOGICAL, "ZTABLE", &compressedTable, nullptr, &status) != 0) {
    status = 0;
    fits_clear_errmsg();
    compressedTable = 0;
  }
  if (compressedTable != 0) {
    LONGLONG rows = 0, width = 0;
    if (fits_read_key(fits.file, TLONGLONG, "ZNAXIS2", &rows, nullptr, &status) != 0 ||
        fits_read_key(fits.file, TLONGLONG, "ZNAXIS1", &width, nullptr, &status) != 0)
      fail(Say("fits.ztable_no_size", {{"detail", CfitsioText(status)}}));
    if (rows < 0 || width < 0)
      fail(Say("fits.ztable_negative_size", {{"rows", IntegerText(rows)}, {"width", IntegerText(width)}}));
    if (rows > 0 && static_cast<unsigned long long>(width) > kMaxExpandedBytes / static_cast<unsigned long long>(rows))
      fail(Say("fits.ztable_too_large",
               {{"rows", IntegerText(rows)}, {"width", IntegerText(width)}, {"most", kMaxExpandedText}}));
    // cfitsio expands a column whose ZFORMn is missing from whatever its memory holds (seen as an
    // allocation of some 10^14 bytes under AddressSanitizer): every column's form and the tile
    // length must be in the header before it is asked to.
    int columns = 0;
    if (fits_get_num_cols(fits.file, &columns, &status) != 0)
      fail(Say("fits.ztable_cannot_expand", {{"detail", CfitsioText(status)}}));
    std::vector<std::string> required = {"ZTILELEN"};
    for (int column = 1; column <= columns; ++column) required.push_back("ZFORM" + IntegerText(column));
    for (const std::string& key : required) {
      char value[FLEN_VALUE] = "";
      if (fits_read_keyword(fits.file, key.c_str(), value, nullptr, &status) != 0) {
        status = 0;
        fits_clear_errmsg();
        fail(Say("fits.ztable_key_missing", {{"key", key}}));
      }
    }
    char memory[] = "mem://";
    if (fits_create_file(&uncompressed.file, memory, &status) != 0 ||
        fits_uncompress_table(fits.file, uncompressed.file, &status) != 0)
      fail(Say("fits.ztable_cannot_expand", {{"detail", CfitsioText(status)}}));
  }
  fitsfile* table = compressedTable != 0 ? uncompressed.file : fits.file;

  // The time reference: BJD - (BJDREFI + BJDREFF) in days. BJDREFI may carry a fraction of its own.
  auto readReference = [&](const char* key, bool required, double& value, bool whole) {
    char text[FLEN_VALUE] = {};
    if (fits_read_keyword(table, key, text, nullptr, &status) != 0) {
      const bool missing = status == KEY_NO_EXIST;
      if (!missing || required) {
        if (missing) fail(Say("fits.key_missing", {{"key", key}}));
        fail(Say("fits.key_unreadable", {{"key", key}, {"detail", CfitsioText(status)}}));
      }
      status = 0;
      fits_clear_errmsg();
      value = 0;
      return;
    }
    // A text value is shown as the text, without its quotes and trailing blanks.
    std::string shown = text;
    char string[FLEN_VALUE] = {};
    if (!shown.empty() && shown[0] == '\'' && fits_read_key(table, TSTRING, key, string, nullptr, &status) == 0)
      shown = string;
    status = 0;
    fits_clear_errmsg();
    if (fits_read_key(table, TDOUBLE, key, &value, nullptr, &status) != 0 || !std::isfinite(value)) {
      status = 0;
      fits_clear_errmsg();
      fail(Say("fits.key_not_a_number", {{"key", key}, {"text", QuotedForMessage(shown)}}));
    }
    if (whole && !(std::fabs(value) <= 2147483647.0))
      fail(Say("fits.key_out_of_range", {{"key", key}, {"text", QuotedForMessage(shown)}}));
  };
  double referenceWhole = 0, referenceFraction = 0;
  readReference("BJDREFI", true, referenceWhole, true);
  readReference("BJDREFF", false, referenceFraction, false);
  char unit[FLEN_VALUE] = {};
  if (fits_read_key(table, TSTRING, "TIMEUNIT", unit, nullptr, &status) != 0) {
    status = 0;
    fits_clear_errmsg();
    unit[0] = 'd';
    unit[1] = '\0';
  }
  if (std::string(unit) != "d")
    fail(Say("fits.time_unit", {{"text", QuotedForMessage(unit)}}));
  // The sum in long double, and whether it is exact: a fraction too small to change the sum (1e-300)
  // does not make a file's reference TESS's.
  const long double sum = static_cast<long double>(referenceWhole) + referenceFraction;
  const bool exact = sum - referenceWhole == referenceFraction && sum - referenceFraction == referenceWhole;
  MeasurementPoints read;
  if (exact && sum == 2457000) {
    read.timeSystem = TimeSystem::kBtjd;
  } else if (exact && sum == 2454833) {
    read.timeSystem = TimeSystem::kBkjd;
  } else {
    // With a fraction in BJDREFI the decimals shown may add up to a reference while the doubles
    // they are read as do not (2456999.3 + 0.7): then the sum's distance is said as well.
    const long double fromTess = sum - 2457000, fromKepler = sum - 2454833;
    const long double nearest = std::fabs(fromTess) <= std::fabs(fromKepler) ? fromTess : fromKepler;
    const std::string whole = ReferenceText(referenceWhole, 0), fraction = ReferenceText(referenceFraction, 6);
    if (referenceWhole != std::floor(referenceWhole) && nearest != 0 && std::fabs(nearest) < 1e-6L) {
      const std::string by = ShortestText(static_cast<double>(std::fabs(nearest)));
      const std::string reference = nearest == fromTess ? "2457000" : "2454833";
      fail(Say(nearest < 0 ? "fits.reference_below" : "fits.reference_above",
               {{"whole", whole}, {"fraction", fraction}, {"distance", by}, {"reference", reference}}));
    }
    fail(Say("fits.reference", {{"whole", whole}, {"fraction", fraction}}));
  }

  const std::string fluxName = options.sapFlux ? "SAP_FLUX" : "PDCSAP_FLUX";
  // A column by its name: it must be there once, with one real number per row.
  auto column = [&](const std::string& name, bool required) {
    int number = 0;
    std::string copy = name;
    std::vector<int> found;
    int next = 0;
    while (fits_get_colnum(table, CASEINSEN, copy.data(), &next, &status) == COL_NOT_UNIQUE || status == 0) {
      found.push_back(next);
      if (status == 0 || found.size() > 100) break;
    }
    status = 0;
    fits_clear_errmsg();
    if (found.empty()) {
      if (required) fail(Say("fits.column_missing", {{"name", name}}));
      return 0;
    }
    if (found.size() > 1) {
      // At most 100 are named: more than that are "weitere".
      const bool more = found.size() > 100;
      if (more) found.resize(100);
      CoreMessage repeated = Say(more ? "fits.column_repeated_more" : "fits.column_repeated", {{"name", name}});
      for (const int k : found) repeated.items.push_back(Say("term.number", {{"value", IntegerText(k)}}));
      fail(repeated);
    }
    number = found[0];
    int type = 0;
    long repeat = 0, width = 0;
    char form[FLEN_VALUE] = {};
    const std::string formKey = "TFORM" + std::to_string(number);
    if (fits_get_coltype(table, number, &type, &repeat, &width, &status) != 0 ||
        fits_read_key(table, TSTRING, formKey.c_str(), form, nullptr, &status) != 0)
      fail(Say("fits.column_unreadable", {{"name", name}, {"detail", CfitsioText(status)}}));
    const std::string shownForm = QuotedForMessage(form);
    if (type == TCOMPLEX || type == TDBLCOMPLEX)
      fail(Say("fits.column_complex", {{"name", name}, {"key", formKey}, {"form", shownForm}}));
    if (type < 0 || type == TSTRING || type == TLOGICAL || type == TBIT)
      fail(Say("fits.column_not_numbers", {{"name", name}, {"key", formKey}, {"form", shownForm}}));
    if (repeat != 1) {
      fail(Say("fits.column_values_per_row",
               {{"name", name}, {"count", IntegerText(repeat)}, {"key", formKey}, {"form", shownForm}}));
    }
    return number;
  };
  const int timeColumn = column("TIME", true);
  const int fluxColumn = column(fluxName, true);
  const int errorColumn = column(fluxName + "_ERR", true);
  // TESS calls the flags QUALITY, Kepler and K2 SAP_QUALITY; a file with both has QUALITY read.
  const int tessQuality = column("QUALITY", false);
  const bool keplerQuality = tessQuality == 0 && column("SAP_QUALITY", false) != 0;
  const int qualityColumn = keplerQuality ? column("SAP_QUALITY", false) : tessQuality;
  const std::string qualityName = keplerQuality ? "SAP_QUALITY" : "QUALITY";

  long rows = 0;
  if (fits_get_num_rows(table, &rows, &status) != 0) fail(Say("fits.table_detail", {{"detail", CfitsioText(status)}}));
  const std::size_t block = static_cast<std::size_t>(std::min<long>(std::max<long>(rows, 0), kRowsPerBlock));
  std::vector<double> times(block), fluxes(block), errors(block);
  std::vector<long> quality(block, 0);
  double nan = std::nan("");
  int anyNull = 0;
  long first = 1, count = 0;
  auto readColumn = [&](int number, int type, void* nullValue, void* into, const std::string& name) {
    if (fits_read_col(table, type, number, first, 1, count, nullValue, into, &anyNull, &status) != 0)
      fail(Say("fits.column_unreadable", {{"name", name}, {"detail", CfitsioText(status)}}));
  };

  int flagged = 0, undefined = 0;
  for (; first <= rows; first += count) {
    count = std::min<long>(kRowsPerBlock, rows - first + 1);
    readColumn(timeColumn, TDOUBLE, &nan, times.data(), "TIME");
    readColumn(fluxColumn, TDOUBLE, &nan, fluxes.data(), fluxName);
    readColumn(errorColumn, TDOUBLE, &nan, errors.data(), fluxName + "_ERR");
    long noQuality = 0;
    if (qualityColumn != 0) readColumn(qualityColumn, TLONG, &noQuality, quality.data(), qualityName);
    for (long k = 0; k < count; ++k) {
      const long long row = first + k;
      if (quality[k] != 0) {
        ++flagged;
        continue;
      }
      if (!std::isfinite(times[k]) || !std::isfinite(fluxes[k]) || !std::isfinite(errors[k]) || !(errors[k] > 0)) {
        ++undefined;
        continue;
      }
      MeasurementPoints::Point point;
      point.time = times[k];
      point.flux = fluxes[k];
      point.error = std::fabs(errors[k] * errorMagnificationFactor);
      if (!std::isfinite(point.error) || point.error == 0)
        fail(Say("fits.row_error", {{"row", IntegerText(row)}}));
      read.Add(options, point, [&](const CoreMessage& problem) {
        CoreMessage message = Say("fits.row_problem", {{"row", IntegerText(row)}});
        message.items = {problem};
        throw MeasurementFileError(fileName, 0, std::move(message));
      });
    }
  }
  read.notes.push_back(Say("note.fits_table", {{"flux", fluxName}, {"rows", IntegerText(rows)}}));
  if (flagged > 0)
    read.notes.push_back(Say(keplerQuality ? "note.fits_sap_quality_dropped" : "note.fits_quality_dropped",
                             {{"count", IntegerText(flagged)}}));
  if (undefined > 0)
    read.notes.push_back(Say("note.fits_undefined_dropped", {{"count", IntegerText(undefined)}}));
  if (qualityColumn == 0) read.notes.push_back(Say("note.fits_no_quality"));
  return read;
}
