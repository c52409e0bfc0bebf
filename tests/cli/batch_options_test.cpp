// Tests of the command line's parser and checks, without running an evaluation: the exact message
// of each refusal (what was typed, which option, why), the bounds of the values, "--" ending the
// options.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "batch_options.h"
#include "evaluation_core.h"
#include "time_stamps.h"

namespace {

std::vector<std::string> WithFile(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--batch", "m.csv"});
  return arguments;
}

// The refusal's message, or "accepted".
std::string Refusal(const std::vector<std::string>& arguments) {
  try {
    ParseBatchOptions(arguments);
    return "accepted";
  } catch (const BatchOptionError& error) {
    return error.what();
  }
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  return text;
}

struct RefusalCase {
  std::vector<std::string> arguments;
  std::string message;
};

void ExpectRefusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) EXPECT_EQ(Refusal(c.arguments), c.message) << Shown(c.arguments);
}

// A double holds magnitudes from 2.2250738585072014e-308 (below: subnormal, with fewer digits, or
// 0) to 1.7976931348623157e308; the extended reals of the computation hold far more, but the
// result file, the JSON and the fits file write doubles, so a value beyond them would be written
// as 0 or null. Every real-valued option is refused outside that range.
TEST(BatchOptions, RealValuesOutsideWhatADoubleHoldsAreRefusedNamingTheOption) {
  const std::string tooLarge = " ist dem Betrag nach größer als 1.7976931348623157e+308, die größte Zahl, die die "
                               "Ausgaben schreiben können";
  const std::string tooSmall = " ist dem Betrag nach kleiner als 2.2250738585072014e-308, aber nicht 0; so kleine "
                               "Zahlen können die Ausgaben nicht schreiben";
  ExpectRefusals({
      {WithFile({"--exposure", "1e-4000"}), "--exposure: \"1e-4000\"" + tooSmall},
      {WithFile({"--exposure", "1e4000"}), "--exposure: \"1e4000\"" + tooLarge},
      {WithFile({"--exposure", "1e-320"}), "--exposure: \"1e-320\"" + tooSmall},  // subnormal as a double
      {WithFile({"--exposure", "1e5000"}), "--exposure: \"1e5000\"" + tooLarge},  // beyond the extended range
      {WithFile({"--t0", "1e4000"}), "--t0: \"1e4000\"" + tooLarge},
      {WithFile({"--v", "-1e4000"}), "--v: \"-1e4000\"" + tooLarge},
      {WithFile({"--a", "1e-4000"}), "--a: \"1e-4000\"" + tooSmall},
      {WithFile({"--m", "-0.00001e-4000"}), "--m: \"-0.00001e-4000\"" + tooSmall},
      {WithFile({"--factor", "1e-4000"}), "--factor: \"1e-4000\"" + tooSmall},
      {WithFile({"--factor", "1e4000"}), "--factor: \"1e4000\"" + tooLarge},
      {WithFile({"--ld", "-1e4000,0"}), "--ld: \"-1e4000\"" + tooLarge},
      {WithFile({"--ld", "0,1e-4000"}), "--ld: \"1e-4000\"" + tooSmall},
      {WithFile({"--window", "1e4000,1e4001"}), "--window: \"1e4000\"" + tooLarge},
      {WithFile({"--window", "0,1e-4000"}), "--window: \"1e-4000\"" + tooSmall},
      // Syntax errors stay what they were.
      {WithFile({"--exposure", "1e"}), "--exposure: \"1e\" ist keine Zahl"},
      {WithFile({"--t0", "e5"}), "--t0: \"e5\" ist keine Zahl"},
  });
  // The ends of the range, zero written in any way, and what a double holds are taken.
  for (const std::vector<std::string>& arguments :
       {WithFile({"--exposure", "1.7976931348623157e308"}), WithFile({"--exposure", "2.2250738585072014e-308"}),
        WithFile({"--t0", "0e-4000"}), WithFile({"--fs", "0.000e99999"}), WithFile({"--a", "-0"}),
        WithFile({"--window", "-1e300,1e300"}), WithFile({"--ld", "0.4,0.25"}), WithFile({"--factor", "-1e-300"})})
    EXPECT_EQ(Refusal(arguments), "accepted") << Shown(arguments);
  EXPECT_EQ(ParseBatchOptions(WithFile({"--t0", "0e-4000"})).inputs.startValues[kT0], 0);
  EXPECT_EQ(ParseBatchOptions(WithFile({"--exposure", "1e-300"})).inputs.model.exposure, 1e-300L);
}

TEST(BatchOptions, SupersampleIsBoundAt1001) {
  ExpectRefusals({
      {WithFile({"--exposure", "0.01", "--supersample", "1003"}), "--supersample: \"1003\" ist größer als 1001"},
      {WithFile({"--exposure", "0.01", "--supersample", "2147483647"}),
       "--supersample: \"2147483647\" ist größer als 1001"},
      {WithFile({"--exposure", "0.01", "--supersample", "2147483648"}),
       "--supersample: \"2147483648\" ist größer als 2147483647, die größte ganze Zahl, die die Option nimmt"},
      {WithFile({"--threads", "99999999999999999999"}),
       "--threads: \"99999999999999999999\" ist größer als 2147483647, die größte ganze Zahl, die die Option nimmt"},
      {WithFile({"--threads", "1e3"}), "--threads: \"1e3\" ist keine ganze Zahl"},
  });
  EXPECT_EQ(ParseBatchOptions(WithFile({"--exposure", "0.01", "--supersample", "1001"})).inputs.model.supersample,
            1001);
}

TEST(BatchOptions, AnUnknownOptionIsNamedAsTypedWithTheWayToGiveSuchAFileName) {
  const std::string hint = "; ist das der Name einer Messdatei, dann \"--\" davor setzen: nach \"--\" ist jedes "
                           "Argument eine Datei (eclipsefit --batch -- ";
  ExpectRefusals({
      {{"--batch", "-x.csv"}, "unbekannte Option \"-x.csv\"" + hint + "-x.csv)"},
      {{"--batch", "m.csv", "--gibtsnicht"}, "unbekannte Option \"--gibtsnicht\"" + hint + "--gibtsnicht)"},
      {{"--batch", "m.csv", "-q"}, "unbekannte Option \"-q\"" + hint + "-q)"},
      {{"--batch", "--x=1", "m.csv"}, "unbekannte Option \"--x=1\"" + hint + "--x=1)"},
  });
  // After "--" every argument is a file, also one that looks like an option.
  const BatchOptions o = ParseBatchOptions({"--batch", "--count", "3", "--", "-x.csv", "--count", "--", "b.csv"});
  EXPECT_EQ(o.files, (std::vector<std::string>{"-x.csv", "--count", "--", "b.csv"}));
  EXPECT_EQ(o.inputs.variationCount, 3);
  EXPECT_FALSE(o.json);
  EXPECT_TRUE(ParseBatchOptions({"--batch", "--json", "--", "--json"}).json);
}

TEST(BatchOptions, AFlagGivenAValueIsToldItTakesNone) {
  ExpectRefusals({
      {WithFile({"--json=ja"}), "Option \"--json\" nimmt keinen Wert an: \"--json=ja\""},
      {WithFile({"--scale-errors=1"}), "Option \"--scale-errors\" nimmt keinen Wert an: \"--scale-errors=1\""},
      {WithFile({"--figure", "f.png", "--figure-start="}),
       "Option \"--figure-start\" nimmt keinen Wert an: \"--figure-start=\""},
      {{"--batch=j", "m.csv"}, "Option \"--batch\" nimmt keinen Wert an: \"--batch=j\""},
      // An option that takes a value and has none keeps its message.
      {WithFile({"--count"}), "Option \"--count\" verlangt einen Wert"},
  });
  // A value given with "=" to an option that takes one is its value.
  EXPECT_EQ(ParseBatchOptions(WithFile({"--count=7"})).inputs.variationCount, 7);
}

}  // namespace

namespace {

// --columns takes numbers, names of the header line, or both; the forms refused before stay refused
// with their message.
TEST(BatchOptions, ColumnsByNumberOrByTheHeadersNames) {
  struct Case {
    std::string text;
    int time, flux, error;
    std::array<std::string, 3> names;
  } cases[] = {
      {"1,2,3", 1, 2, 3, {"", "", ""}},
      {"TIME,FLUX,ERR", 0, 0, 0, {"TIME", "FLUX", "ERR"}},
      {"Time (UT),Signal", 0, 0, 0, {"Time (UT)", "Signal", ""}},
      {" timeInfo , signal-target ", 0, 0, 0, {"timeInfo", "signal-target", ""}},
      {"2,signal,4", 2, 0, 4, {"", "signal", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BatchOptions o = ParseBatchOptions(WithFile({"--columns", c.text}));
    EXPECT_EQ(o.inputs.read.timeColumn, c.time);
    EXPECT_EQ(o.inputs.read.fluxColumn, c.flux);
    EXPECT_EQ(o.inputs.read.errorColumn, c.error);
    EXPECT_EQ(o.inputs.read.columnNames, c.names);
  }
  const std::string form = " hat nicht die Form ZEIT,FLUSS oder ZEIT,FLUSS,FEHLER (Spaltennummern ab 1, zum "
                           "Beispiel 1,2,3)";
  ExpectRefusals({
      {WithFile({"--columns", "1"}), "--columns: \"1\"" + form},
      {WithFile({"--columns", "a,b,c,d"}), "--columns: \"a,b,c,d\"" + form},
      {WithFile({"--columns", "a,,c"}), "--columns: \"a,,c\"" + form},
      {WithFile({"--columns", "1.5,2"}), "--columns: \"1.5,2\"" + form},
      {WithFile({"--columns", "-1,2"}), "--columns: \"-1,2\"" + form},
      {WithFile({"--columns", "12345,2"}), "--columns: \"12345,2\"" + form},
      {WithFile({"--columns", "0,2"}), "--columns: \"0,2\": Spalten werden ab 1 gezählt"},
      {WithFile({"--columns", "flux,FLUX"}), "--columns: \"flux,FLUX\" nennt eine Spalte zweimal"},
      {WithFile({"--columns", "2,2"}), "--columns: \"2,2\" nennt eine Spalte zweimal"},
  });
}

// A duration with its unit is hours for the fit whatever the file's unit; a bare number keeps its
// meaning (the file's unit, converted once the file is read).
TEST(BatchOptions, ExposureMayCarryItsUnit) {
  struct Case {
    std::string text;
    long double hours;
  } cases[] = {
      {"0.04s", 0.04L / 3600}, {"2min", 2.0L / 60}, {"0.1h", 0.1L}, {"0.001d", 0.024L}, {"40 ms", 0.04L / 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BatchOptions o = ParseBatchOptions(WithFile({"--exposure", c.text}));
    EXPECT_TRUE(o.inputs.exposureHasUnit);
    EXPECT_EQ(o.inputs.exposureText, c.text);
    // One rounding of the exact quotient: within half an ulp of the long double quotient above.
    EXPECT_LE(std::fabs(o.inputs.exposureHours - c.hours), c.hours * 1.1e-19L);
  }
  const BatchOptions bare = ParseBatchOptions(WithFile({"--exposure", "0.5"}));
  EXPECT_FALSE(bare.inputs.exposureHasUnit);
  EXPECT_EQ(bare.inputs.model.exposure, 0.5L);
  long double none = 0;
  ExpectRefusals({
      {WithFile({"--exposure", "0s"}), "--exposure: \"0s\" ist nicht größer als 0 oder nicht endlich"},
      {WithFile({"--exposure", "-1s"}),
       "--exposure: " + ParseDuration("-1s", TimeUnit::kHour, TimeUnit::kHour, none)},
      {WithFile({"--exposure", "0,04s"}),
       "--exposure: " + ParseDuration("0,04s", TimeUnit::kHour, TimeUnit::kHour, none)},
      {WithFile({"--exposure", "abc"}), "--exposure: \"abc\" ist keine Zahl"},
  });
}

// The model's exposure in hours once the file's time system is known: with a unit the same length
// in every system, a bare number in the file's unit as before.
TEST(BatchOptions, ExposureReachesTheModelInHoursForEveryTimeSystem) {
  struct Case {
    std::string text;
    TimeSystem system;
    long double hours;
  } cases[] = {
      {"36s", TimeSystem::kHours, 0.01L}, {"36s", TimeSystem::kSeconds, 0.01L}, {"36s", TimeSystem::kJd, 0.01L},
      {"36s", TimeSystem::kUt, 0.01L},    {"0.6min", TimeSystem::kBtjd, 0.01L},
      {"0.01", TimeSystem::kHours, 0.01L}, {"36", TimeSystem::kSeconds, 36.0L / 3600},
      {"36", TimeSystem::kUt, 36.0L / 3600}, {"0.5", TimeSystem::kJd, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(static_cast<int>(c.system)));
    const BatchOptions o = ParseBatchOptions(WithFile({"--exposure", c.text}));
    MeasurementSource source;
    source.timeSystem = c.system;
    const EvaluationInputs hours = InputsInHours(o.inputs, source);
    EXPECT_LE(std::fabs(hours.model.exposure - c.hours), c.hours * 4e-19L);
  }
}

}  // namespace
