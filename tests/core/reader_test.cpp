// Tests of the measurement file reader: the split rule, number forms, line ends, the slots it
// writes and leaves alone, and the faults it refuses with their messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "measurement_reader.h"
#include "message_catalogue.h"
#include "test_support.h"

namespace {

// One expected slot after reading: the error already carries the factor, so "12.5;0.98;0.03" read
// with factor 2 is expected as {12.5, 0.98, 0.06}. The flux is compared with `fluxes`;
// `measuredFluxes` must stay as it was.
struct Point {
  long double time, flux, error;
};

// A data set whose every slot holds a value no file below produces.
DataSet Prefilled() {
  DataSet data;
  // Slot 0 and the last slot are filled too, so a write one place off at either end shows. At any
  // one index the arrays differ by 1000 (slot 3 holds 1003, 2003, 3003, 4003, 5003), so a number
  // stored in the wrong array shows as well.
  for (int i = 0; i <= kDataCapacity; ++i) {
    data.times[i] = 1000 + i;
    data.fluxes[i] = 2000 + i;
    data.measuredFluxes[i] = 3000 + i;
    data.variedFluxes[i] = 4000 + i;
    data.fluxErrors[i] = 5000 + i;
  }
  // None of the files read against this data set has 77 points, so a count the reader forgot to
  // set, even for an empty file, is noticed.
  data.pointCount = 77;
  return data;
}

// Compares member by member so that a failure names the array that differs. The arrays are
// compared whole, unused slots included.
void ExpectSameDataSet(const DataSet& actual, const DataSet& expected) {
  EXPECT_EQ(actual.pointCount, expected.pointCount);
  EXPECT_EQ(actual.times, expected.times);
  EXPECT_EQ(actual.fluxes, expected.fluxes);
  EXPECT_EQ(actual.measuredFluxes, expected.measuredFluxes);
  EXPECT_EQ(actual.variedFluxes, expected.variedFluxes);
  EXPECT_EQ(actual.fluxErrors, expected.fluxErrors);
}

// The points in slots 1.., the point count, and every other slot and array as Prefilled() left it.
void ExpectPoints(const DataSet& data, const std::vector<Point>& points, int pointCount) {
  // Starts from the untouched state and overlays only what the reader may write: points[0] goes to
  // slot 1, slot 0 keeps its 1000. The count is passed separately because a shorter second file
  // leaves more filled slots than it has points.
  DataSet expected = Prefilled();
  expected.pointCount = pointCount;
  for (std::size_t i = 0; i < points.size(); ++i) {
    expected.times[i + 1] = points[i].time;
    expected.fluxes[i + 1] = points[i].flux;
    expected.fluxErrors[i + 1] = points[i].error;
  }
  ExpectSameDataSet(data, expected);
}

// `factor` multiplies the error field alone, and `points` holds the result after that
// multiplication; an empty list means a readable file with zero points.
struct ReadCase {
  const char* name;
  std::string bytes;
  long double factor;
  std::vector<Point> points;
};

TEST(ReadMeasurements, ReadsTheFieldsOfEveryLine) {
  // Errors are compared exactly. That works because every factor is a power of two in magnitude,
  // so the product adds no rounding of its own: 0.03 times 2 is the same long double as 0.06L.
  // With fewer than two semicolons the last field is the error: "12.5;0.98" with factor 2 gives
  // time 12.5, flux 0 and error 0.98 * 2 = 1.96.
  const ReadCase cases[] = {
      {"magnification doubles the error", "12.5;0.98;0.03\r\n", 2, {{12.5L, 0.98L, 0.06L}}},
      {"exponent forms", "1.25E1;9.8e-1;3E-2\r\n", 1, {{12.5L, 0.98L, 0.03L}}},
      {"blank before the time", " 12.5;0.98;0.03\r\n", 1, {{12.5L, 0.98L, 0.03L}}},
      {"blanks before the error", "12.5;0.98;  0.03\r\n", 1, {{12.5L, 0.98L, 0.03L}}},
      {"negative time, signs", "-0.5;+1.02;+4e-2\r\n", 1, {{-0.5L, 1.02L, 0.04L}}},
      {"CR LF at the end gives no extra point", "1;2;3\r\n4;5;6\r\n", 1, {{1, 2, 3}, {4, 5, 6}}},
      {"last line without a line end", "1;2;3\r\n4;5;6", 1, {{1, 2, 3}, {4, 5, 6}}},
      {"lone LF ends a line", "1;2;3\n4;5;6\n", 1, {{1, 2, 3}, {4, 5, 6}}},
      {"Ctrl+Z ends the file", "1;2;3\r\n\x1A" "4;5;6\r\n", 1, {{1, 2, 3}}},
      {"empty lines are skipped", "\r\n1;2;3\r\n\r\n\n4;5;6\r\n\r\n", 1, {{1, 2, 3}, {4, 5, 6}}},
      {"empty file", "", 1, {}},
      {"two fields: the second is the error", "12.5;0.98", 2, {{12.5L, 0, 1.96L}}},
      {"one field: it is the error", "12.5", 0.5L, {{0, 0, 6.25L}}},
      {"leading semicolon: time 0", ";0.98;0.03", 1, {{0, 0.98L, 0.03L}}},
      {"empty flux", "12.5;;0.03", 1, {{12.5L, 0, 0.03L}}},
      // Spreadsheet exports: blanks and tabs after any of the numbers.
      {"blanks and tabs after the numbers", "12.5 \t;0.98\t ;0.03 \t \r\n1;2;3\t\t\n", 1,
       {{12.5L, 0.98L, 0.03L}, {1, 2, 3}}},
      // Weights use the error squared and variations and bars are symmetric: a negative error or
      // factor counts as its magnitude.
      {"negative error", "12.5;0.98;-0.03\r\n", 2, {{12.5L, 0.98L, 0.06L}}},
      {"negative factor", "12.5;0.98;0.03\r\n", -2, {{12.5L, 0.98L, 0.06L}}},
      {"negative error and factor", "12.5;0.98;-0.03\r\n", -1, {{12.5L, 0.98L, 0.03L}}},
  };
  const TemporaryDirectory directory;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("messung.csv", c.bytes);
    // A fresh data set for each case, otherwise points left by the case before could pass for
    // points just read.
    DataSet data = Prefilled();
    ReadMeasurements("messung.csv", c.factor, data);
    ExpectPoints(data, c.points, static_cast<int>(c.points.size()));
  }
}

TEST(ReadMeasurements, ShorterSecondFileLeavesTheHigherSlots) {
  const TemporaryDirectory directory;
  WriteBytes("lang.csv", "1;10;0.1\r\n2;20;0.2\r\n3;30;0.3\r\n");
  WriteBytes("kurz.csv", "7;70;0.7\r\n");
  // Both files go into the same data set. The second overwrites slot 1 and sets the count to 1,
  // while slots 2 and 3 keep the first file's points: the count, not the slot contents, tells
  // which points are valid.
  DataSet data = Prefilled();
  ReadMeasurements("lang.csv", 1, data);
  ReadMeasurements("kurz.csv", 1, data);
  ExpectPoints(data, {{7, 70, 0.7L}, {2, 20, 0.2L}, {3, 30, 0.3L}}, 1);
}

TEST(ReadMeasurements, ReadsAFullDataSet) {
  const TemporaryDirectory directory;
  std::string bytes;
  for (int i = 1; i <= kDataCapacity; ++i) bytes += std::to_string(i) + ";1;0.5\r\n";
  // The empty lines after the last point check that the limit counts points and not lines: the
  // data set is already full when they are read.
  WriteBytes("voll.csv", bytes + "\r\n\r\n");
  DataSet data = Prefilled();
  ReadMeasurements("voll.csv", 1, data);
  EXPECT_EQ(data.pointCount, kDataCapacity);
  EXPECT_EQ(data.times[1], 1);
  // Each time equals its slot number, so the first and last slot together reveal a shift by one.
  EXPECT_EQ(data.times[kDataCapacity], kDataCapacity);
  EXPECT_EQ(data.fluxErrors[kDataCapacity], 0.5L);
}

// `line` counts from 1 and includes empty lines; `problem` is the bare text, without the file name
// and line that ErrorText puts before it.
struct FaultCase {
  const char* name;
  std::string bytes;
  long double factor;
  int line;
  std::string problem;
};

TEST(ReadMeasurements, RefusesFaultyFilesAndLeavesTheDataSet) {
  std::string tooMany;
  // One point more than allowed, so the fault is reported on line kMaxPointCount + 1. The expected
  // message spells the limit out as 100000 and has to follow if the constant changes.
  for (int i = 1; i <= kMaxPointCount + 1; ++i) tooMany += "1;1;1\r\n";
  // The line is split at its first two semicolons and the rest is the error, hence "3;4" for a
  // fourth field. Quoted fields are made printable: a tab appears as \x09 and the Latin-1 byte B5
  // as its UTF-8 form C2 B5. Zero and overflow are judged after the multiplication: 1e4900 is
  // itself a valid long double, but times 1e100 it exceeds the range.
  const FaultCase cases[] = {
      {"flux begins with a blank", "1;2;3\r\n4; 5;6\r\n", 1, 2, "Fluss beginnt mit einem Leerzeichen"},
      {"line without ; begins with a blank", " 12.5\r\n", 1, 1,
       "Zeile ohne \";\" beginnt mit einem Leerzeichen"},
      {"comma in the time, empty lines counted", "\r\n1;2;3\r\n\r\n1,5;2;3\r\n", 1, 4,
       "Zeit ist keine Zahl: \"1,5\""},
      {"text as flux", "1;abc;3", 1, 1, "Fluss ist keine Zahl: \"abc\""},
      {"time beyond the extended range", "1;2;3\r\n1e99999;2;3\r\n", 1, 2,
       "Zeit ist keine Zahl: \"1e99999\""},
      {"fourth field", "1;2;3;4\r\n", 1, 1, "Flussfehler ist keine Zahl: \"3;4\""},
      {"blank between number and exponent", "1;2;0.03 e2\r\n", 1, 1,
       "Flussfehler ist keine Zahl: \"0.03 e2\""},
      {"only blanks and tabs as error", "1;2; \t\r\n", 1, 1, "Flussfehler ist keine Zahl: \" \\x09\""},
      {"Latin-1 byte in a field", "1;2;3\xB5\r\n", 1, 1, "Flussfehler ist keine Zahl: \"3\xC2\xB5\""},
      {"zero error", "1;2;0\r\n", 1, 1, "Flussfehler ist nach der Vergrößerung null"},
      {"negative zero error", "1;2;-0\t\r\n", 1, 1, "Flussfehler ist nach der Vergrößerung null"},
      {"empty error", "1;2;\r\n", 1, 1, "Flussfehler ist nach der Vergrößerung null"},
      {"factor 0", "1;2;3\r\n", 0, 1, "Flussfehler ist nach der Vergrößerung null"},
      {"factor -0", "1;2;-3\r\n", -0.0L, 1, "Flussfehler ist nach der Vergrößerung null"},
      {"error overflows", "1;2;1e4900\r\n", 1e100L, 1, "Flussfehler ist nach der Vergrößerung nicht endlich"},
      {"more than 100000 points", tooMany, 1, kMaxPointCount + 1, "mehr als 100000 Messpunkte"},
  };
  const TemporaryDirectory directory;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("fehler.csv", c.bytes);
    DataSet data = Prefilled();
    try {
      ReadMeasurements("fehler.csv", c.factor, data);
      // Reached only if the reader accepted the file; without it such a case would skip the catch
      // block and its checks unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(error.FileName(), "fehler.csv");
      EXPECT_EQ(error.Line(), c.line);
      EXPECT_EQ(ProblemText(error), c.problem);
      EXPECT_EQ(ErrorText(error),
                "Datei \"fehler.csv\", Zeile " + std::to_string(c.line) + ": " + c.problem);
    }
    // Reading is all or nothing: in cases with a good first line, such as "1;2;3" before "4; 5;6",
    // even slot 1 must not have been written.
    ExpectSameDataSet(data, Prefilled());
  }
}


TEST(ReadMeasurements, RefusesAMissingOrUnreadableFile) {
  const TemporaryDirectory directory;
  std::filesystem::create_directory("ordner.csv");
  MakeSocket("sockel.csv");
  WriteBytes("gesperrt.csv", "1;2;3\r\n");
  // Takes away all permission bits, so that opening fails although the file exists and has valid
  // content.
  std::filesystem::permissions("gesperrt.csv", std::filesystem::perms::none);
  struct Case {
    std::string name, problem;
  };
  std::vector<Case> cases = {{"fehlt.csv", "nicht vorhanden"},
                             {"ordner.csv", "ist ein Verzeichnis, keine Datei"},
                             {"sockel.csv", "ist ein Socket, keine gewöhnliche Datei"}};
  // Root may read a file whatever its permission bits say, so under root this case would find no
  // error.
  if (::geteuid() != 0) cases.push_back({"gesperrt.csv", "kann nicht gelesen werden"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSet data = Prefilled();
    try {
      ReadMeasurements(c.name, 1, data);
      ADD_FAILURE() << "no error";
    } catch (const MeasurementFileError& error) {
      EXPECT_EQ(error.Line(), 0);
      EXPECT_EQ(ProblemText(error), c.problem);
      EXPECT_EQ(ErrorText(error), "Datei \"" + c.name + "\": " + c.problem);
    }
    ExpectSameDataSet(data, Prefilled());
  }
}

}  // namespace
