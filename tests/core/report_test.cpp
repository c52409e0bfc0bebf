// Tests of the results report: both tables against text written by hand from known means and
// spreads, the day fraction, the reduced chi², the conditional lines, the "nicht definiert" cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "report_layout.h"
#include "results_report.h"
#include "test_support.h"

namespace {

using report_fixture::Evaluation;
using report_fixture::Lines;

// Stands for a mean or spread that could not be computed; the report has to turn it into words
// instead of printing it.
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Follows from the means in Evaluation: the t0 spread of 0.0005 h is 1.80 s or 0.0000208 d, and tE
// = 0.141 h is 0.0058750 d or 507.6 s. Other tests pick rows by index (5 and 6 for t0, 14 and 15
// for tD, 18 and 19 for the trends), so a row added or moved here shifts them all.
const Lines kScreen = {
    " Ergebnisse für /home/anna/Messungen/stern.csv:",
    "",
    " Anzahl der Zufallsvariationen =  100",
    " Vergrößerung der Fehler um den Faktor 1,5",
    "",
    "  t0 = 18.000000h±      1.80s",
    "     = 0.2500000d± 0.0000208d",
    "   v = 11.240000 ± 0.250000",
    "   p =  0.720000 ± 0.010000",
    "  Rp =  0.070700 ± 0.002000",
    "  Fs =  0.000000 ± 0.001000",
    "  Fp =  0.392600 ± 0.003000",
    "  tE = 0.0058750d± 0.0000500d",
    "     =     507.6s±       4.3s",
    "  tD = 0.0050000d± 0.0001000d",
    "  tD =     432.0s±       8.6s",
    "FWHM = 0.0054375d± 0.0000750d",
    "     =    469.80s±      6.48s",
    "  m  = 0.025000 ± 0.004000",
    "  a  =-0.500000 ± 0.050000",
    "",
    "chi²(reduziert) = 5.50",
};

// Rows 5 to 19 carry the same quantities as in kScreen, so one index serves both tables there. The
// ends differ: here chi² is row 20 and an empty line closes the block, while on the screen chi²
// comes last. kFileBytes holds this same block encoded for the file, so the two must change
// together.
const Lines kFile = {
    "Fit-Ergebnisse:",
    "Anzahl der Zufallsvariationen = 100",
    "Vergrößerung der Fehler um den Faktor 1,5",
    "",
    "Modellparameter:",
    "t0 = 18.000000h±      1.80s",
    "   = 0.2500000d± 0.0000208d",
    " v =11.240000± 0.250000",
    " p = 0.720000± 0.010000",
    "Rp = 0.070700± 0.002000",
    "Fs = 0.000000± 0.001000",
    "Fp = 0.392600± 0.003000",
    "tE = 0.0058750d± 0.0000500d",
    "   =     507.6s±       4.3s",
    "tD = 0.0050000d± 0.0001000d",
    "   =     432.0s±       8.6s",
    "FWHM = 0.0054375d± 0.0000750d",
    "     =    469.80s±      6.48s",
    "m  = 0.025000± 0.004000",
    "a  =-0.500000± 0.050000",
    "chi²(reduziert) = 5.50",
    "",
};

// Smaller values that leave room in every field, so that a changed field width shows (-0.5 and
// 11.24 fill theirs): t0 = 6 h, v = 2.5, a = 0.5.
void SetSmallValues(Evaluation& e) {
  CampaignResults& r = *e.results;
  r.parameterMeans = MakeParameterVector(6.0L, 2.5L, 0.5L, 0.1L, 0.2L, 0.3L, 0.01L, 0.5L);
  r.parameterSpreads =
      MakeParameterVector(0.001L, 0.125L, 0.002L, 0.001L, 0.0005L, 0.0025L, 0.003L, 0.02L);
  r.tEMean = 0.24L, r.tESpread = 0.0048L;
  r.tDMean = 0.12L, r.tDSpread = 0.0024L;
  r.fwhmMean = 0.18L, r.fwhmSpread = 0.0036L;
  // Has to come after the new means: the measured fluxes are placed around the model of
  // parameterMeans, and fluxes built on the old model would no longer give 5.50.
  e.SetMeasurements(11, 1);
}

// The day fraction is 6 / 24 + 0.5 = 0.75, with no whole day to take off. The number after "=" is
// padded to ten characters for v on the screen but to nine in the file, which 11.24 fills
// completely there and 2.5 does not. The positive a leaves a blank where the other table has its
// minus sign.
const Lines kSmallScreen = {
    " Ergebnisse für /home/anna/Messungen/stern.csv:",
    "",
    " Anzahl der Zufallsvariationen =  100",
    " Vergrößerung der Fehler um den Faktor 1,5",
    "",
    "  t0 =  6.000000h±      3.60s",
    "     = 0.7500000d± 0.0000417d",
    "   v =  2.500000 ± 0.125000",
    "   p =  0.500000 ± 0.002000",
    "  Rp =  0.100000 ± 0.001000",
    "  Fs =  0.200000 ± 0.000500",
    "  Fp =  0.300000 ± 0.002500",
    "  tE = 0.0100000d± 0.0002000d",
    "     =     864.0s±      17.3s",
    "  tD = 0.0050000d± 0.0001000d",
    "  tD =     432.0s±       8.6s",
    "FWHM = 0.0075000d± 0.0001500d",
    "     =    648.00s±     12.96s",
    "  m  = 0.010000 ± 0.003000",
    "  a  = 0.500000 ± 0.020000",
    "",
    "chi²(reduziert) = 5.50",
};

// The spreads are rounded, not cut: 0.0048 h is 17.28 s and prints as 17.3, while FWHM with its
// two decimals shows 0.0036 h as 12.96 s.
const Lines kSmallFile = {
    "Fit-Ergebnisse:",
    "Anzahl der Zufallsvariationen = 100",
    "Vergrößerung der Fehler um den Faktor 1,5",
    "",
    "Modellparameter:",
    "t0 =  6.000000h±      3.60s",
    "   = 0.7500000d± 0.0000417d",
    " v = 2.500000± 0.125000",
    " p = 0.500000± 0.002000",
    "Rp = 0.100000± 0.001000",
    "Fs = 0.200000± 0.000500",
    "Fp = 0.300000± 0.002500",
    "tE = 0.0100000d± 0.0002000d",
    "   =     864.0s±      17.3s",
    "tD = 0.0050000d± 0.0001000d",
    "   =     432.0s±       8.6s",
    "FWHM = 0.0075000d± 0.0001500d",
    "     =    648.00s±     12.96s",
    "m  = 0.010000± 0.003000",
    "a  = 0.500000± 0.020000",
    "chi²(reduziert) = 5.50",
    "",
};

TEST(ReportLines, MatchTheTablesByteForByte) {
  // The tables are held by reference, and each setter is a plain function pointer, so a lambda
  // used here must not capture anything.
  const struct {
    const char* name;
    void (*set)(Evaluation&);
    const Lines& screen;
    const Lines& file;
  } cases[] = {
      {"values that fill some fields", [](Evaluation&) {}, kScreen, kFile},
      {"values that fill no field", SetSmallValues, kSmallScreen, kSmallFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluation e;
    c.set(e);
    EXPECT_EQ(e.Screen(), c.screen);
    EXPECT_EQ(e.File(), c.file);
  }
}

TEST(ReportLines, DayFractionOfT0) {
  // The fraction is t0 / 24 + 0.5, less 1 if that exceeds 1. For 18 h this is 1.25 - 1 = 0.25. At
  // 12 h the sum is exactly 1 and stays, so the comparison is strict; 42 h gives 2.25 and keeps
  // 1.25.
  const struct {
    long double t0;
    const char* fraction;
  } cases[] = {{18, "0.2500000"}, {6, "0.7500000"}, {12, "1.0000000"}, {0, "0.5000000"},
               {36, "1.0000000"}, {42, "1.2500000"}};  // 1 is taken off once only
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.t0));
    Evaluation e;
    e.results->parameterMeans[kT0] = c.t0;
    e.SetMeasurements(11, 1);
    EXPECT_EQ(e.Screen()[6], std::string("     = ") + c.fraction + "d± 0.0000208d");
    EXPECT_EQ(e.File()[6], std::string("   = ") + c.fraction + "d± 0.0000208d");
  }
}

TEST(ReportLines, ReducedChi2) {
  // Each point lies `sigmas` errors off the model and adds sigmas² to chi², which is then divided
  // by the point count less 9: 11 points at 3 errors give 11 * 9 / 2 = 49.50. Zero deviation is a
  // valid result, 0.00, whereas a divisor of zero or below makes the value undefined.
  const struct {
    int points;
    long double sigmas;
    const char* text;
  } cases[] = {
      {11, 1, "chi²(reduziert) = 5.50"},     // 11 / 2
      {10, 1, "chi²(reduziert) =10.00"},     // 10 / 1
      {11, 3, "chi²(reduziert) =49.50"},     // 99 / 2
      {11, 5, "chi²(reduziert) =137.50"},    // 275 / 2: wider than its field
      {29, 0, "chi²(reduziert) = 0.00"},
      {9, 1, "chi²(reduziert) = nicht definiert"},  // divisor 0
      {3, 1, "chi²(reduziert) = nicht definiert"},  // negative divisor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Evaluation e;
    e.SetMeasurements(c.points, c.sigmas);
    EXPECT_EQ(e.Screen().back(), c.text);
    // The file block ends with an empty line, so chi² is the last but one.
    EXPECT_EQ(e.File()[e.File().size() - 2], c.text);
  }
  Evaluation zeroError;
  // Slot 7 is one of the 11 points in use and the divisor is still 2, so the zero error alone
  // makes the result undefined. ReducedChi2 reports this as NaN, which the report words as "nicht
  // definiert".
  zeroError.data->fluxErrors[7] = 0;
  EXPECT_EQ(zeroError.Screen().back(), "chi²(reduziert) = nicht definiert");
  EXPECT_TRUE(std::isnan(ReducedChi2(*zeroError.data, zeroError.results->parameterMeans)));
}

TEST(ReportLines, CountAndFactorAsGiven) {
  // The screen pads the count to four characters and the file does not pad it. The factor is
  // repeated as the user typed it, with comma or point, and is not formatted from a number.
  const struct {
    int n;
    const char* factor;
    const char* screenCount;
    const char* fileCount;
  } cases[] = {
      {100, "2", " Anzahl der Zufallsvariationen =  100", "Anzahl der Zufallsvariationen = 100"},
      {7, "0.5", " Anzahl der Zufallsvariationen =    7", "Anzahl der Zufallsvariationen = 7"},
      {1000, "1,25", " Anzahl der Zufallsvariationen = 1000", "Anzahl der Zufallsvariationen = 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    Evaluation e;
    e.inputs.variationCount = c.n;
    e.inputs.errorMagnificationText = c.factor;
    // Has to equal the requested count; otherwise the line about completed fits would be added and
    // the rows below it would move.
    e.results->statisticsFitCount = c.n;
    const Lines screen = e.Screen();
    const Lines file = e.File();
    EXPECT_EQ(screen[2], c.screenCount);
    EXPECT_EQ(screen[3], std::string(" Vergrößerung der Fehler um den Faktor ") + c.factor);
    EXPECT_EQ(file[1], c.fileCount);
    EXPECT_EQ(file[2], std::string("Vergrößerung der Fehler um den Faktor ") + c.factor);
    // Equal sizes show that no extra line appeared, which the checks of single rows would miss.
    EXPECT_EQ(screen.size(), kScreen.size());
    EXPECT_EQ(file.size(), kFile.size());
  }
}

TEST(ReportLines, TrendLinesFollowTheFlags) {
  // `m` and `a` tell which trend lines are expected. The quadratic line needs both flags: with
  // varyQuadratic alone neither line is printed.
  const struct {
    bool varySlope, varyQuadratic, m, a;
  } cases[] = {
      {false, false, false, false},
      {false, true, false, false},
      {true, false, true, false},
      {true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.varySlope << c.varyQuadratic);
    Evaluation e;
    e.inputs.varySlope = c.varySlope;
    e.inputs.varyQuadratic = c.varyQuadratic;
    // Everything before the trends, then the trend lines, then the end.
    Lines screen(kScreen.begin(), kScreen.begin() + 18);
    // The first 18 rows (0 to 17) are free of trends, 18 is m, 19 is a, and the end starts at 20
    // in both tables, so the same offsets fit the screen and the file.
    Lines file(kFile.begin(), kFile.begin() + 18);
    if (c.m) screen.push_back(kScreen[18]), file.push_back(kFile[18]);
    if (c.a) screen.push_back(kScreen[19]), file.push_back(kFile[19]);
    screen.insert(screen.end(), kScreen.begin() + 20, kScreen.end());
    file.insert(file.end(), kFile.begin() + 20, kFile.end());
    EXPECT_EQ(e.Screen(), screen);
    EXPECT_EQ(e.File(), file);
  }
}

TEST(ReportLines, OneVariationPrintsZeroSpreads) {
  // With a single fit the spreads are 0, a regular value: they are printed as zeros with their
  // usual digits, not as "(fest)" or "nicht definiert".
  Evaluation e;
  e.inputs.variationCount = 1;
  e.results->statisticsFitCount = 1;
  // Parameters are numbered from 1 to kParameterCount.
  for (int j = 1; j <= kParameterCount; ++j) e.results->parameterSpreads[j] = 0;
  e.results->tESpread = e.results->tDSpread = e.results->fwhmSpread = 0;
  const Lines screen = e.Screen();
  const Lines file = e.File();
  EXPECT_EQ(screen[2], " Anzahl der Zufallsvariationen =    1");
  EXPECT_EQ(screen[5], "  t0 = 18.000000h±      0.00s");
  EXPECT_EQ(screen[7], "   v = 11.240000 ± 0.000000");
  EXPECT_EQ(screen[17], "     =    469.80s±      0.00s");
  EXPECT_EQ(file[7], " v =11.240000± 0.000000");
  EXPECT_EQ(file[12], "tE = 0.0058750d± 0.0000000d");
}

TEST(ReportLines, UndefinedDurationsAreSaidSo) {
  Evaluation e;
  // An undefined tD replaces the value and the spread in both of its rows, days and seconds. The
  // rows stay in place, so the rows around them are expected unchanged.
  e.results->tDMean = kNaN;
  e.results->tDSpread = kNaN;
  Lines screen = kScreen;
  screen[14] = "  tD = nicht definiert";
  screen[15] = "  tD = nicht definiert";
  Lines file = kFile;
  file[14] = "tD = nicht definiert";
  file[15] = "   = nicht definiert";
  EXPECT_EQ(e.Screen(), screen);
  EXPECT_EQ(e.File(), file);
}

TEST(ReportLines, FailedCampaigns) {
  {
    SCOPED_TRACE("no fit completed");
    Evaluation e;
    // Without a completed fit the parameter table and chi² are dropped altogether and one sentence
    // takes their place; the file block still ends with its empty line.
    e.results->statisticsFitCount = 0;
    for (int j = 1; j <= kParameterCount; ++j) e.results->parameterMeans[j] = kNaN;
    const Lines screen = {
        " Ergebnisse für /home/anna/Messungen/stern.csv:",
        "",
        " Anzahl der Zufallsvariationen =  100",
        " Vergrößerung der Fehler um den Faktor 1,5",
        "",
        " Kein Fit wurde abgeschlossen, es gibt keine Ergebnisse.",
    };
    const Lines file = {
        "Fit-Ergebnisse:",
        "Anzahl der Zufallsvariationen = 100",
        "Vergrößerung der Fehler um den Faktor 1,5",
        "",
        "Kein Fit wurde abgeschlossen, es gibt keine Ergebnisse.",
        "",
    };
    EXPECT_EQ(e.Screen(), screen);
    EXPECT_EQ(e.File(), file);
  }
  {
    SCOPED_TRACE("two of 100 completed");
    Evaluation e;
    // Fewer fits than requested: the count line keeps the requested 100 and an extra line states
    // the 2 evaluated. The results are still printed in full.
    e.results->statisticsFitCount = 2;
    Lines screen = kScreen;
    // The new line goes right below the count, which is row 2 on the screen but row 1 in the file,
    // hence the different offsets.
    screen.insert(screen.begin() + 3, " davon abgeschlossen und ausgewertet =    2");
    Lines file = kFile;
    file.insert(file.begin() + 2, "davon abgeschlossen und ausgewertet = 2");
    EXPECT_EQ(e.Screen(), screen);
    EXPECT_EQ(e.File(), file);
  }
}

TEST(ReportLines, HeldParametersShowTheirValueMarkedInsteadOfASpread) {
  Evaluation e;
  // The spreads in Evaluation stay nonzero, so it is the flag and not a zero spread that brings
  // "(fest)". The flag covers both rows of t0, and a held trend coefficient keeps its row as long
  // as the trend flags are set.
  e.inputs.held[kT0] = e.inputs.held[kRp] = e.inputs.held[kA] = true;
  Lines screen = kScreen;
  screen[5] = "  t0 = 18.000000h (fest)";
  screen[6] = "     = 0.2500000d (fest)";
  screen[9] = "  Rp =  0.070700 (fest)";
  screen[19] = "  a  =-0.500000 (fest)";
  EXPECT_EQ(e.Screen(), screen);
  Lines file = kFile;
  file[5] = "t0 = 18.000000h (fest)";
  file[6] = "   = 0.2500000d (fest)";
  file[9] = "Rp = 0.070700 (fest)";
  file[19] = "a  =-0.500000 (fest)";
  EXPECT_EQ(e.File(), file);
}

// A direct fit with round numbers for the hint: errors against the spreads of Evaluation
// (t0 0.0005, v 0.25, p 0.01, Rp 0.002, Fs 0.001, Fp 0.003, m 0.004, a 0.05), no correlation.
DirectFitResult RoundDirectFit() {
  // The parameters and errors repeat the means and spreads of Evaluation, so each error is exactly
  // one spread and no parameter counts as understated until a case changes something.
  DirectFitResult d;
  d.outcome = DirectFitOutcome::kConverged;
  d.parameters = MakeParameterVector(18, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, -0.5L);
  d.errors = MakeParameterVector(0.0005L, 0.25L, 0.01L, 0.002L, 0.001L, 0.003L, 0.004L, 0.05L);
  // The diagonal is 1 and every other pair 0.5, which is too weak to be mentioned: the unchanged
  // fit must give no hint, while 0.995 does.
  for (int i = 1; i <= kParameterCount; ++i)
    for (int j = 1; j <= kParameterCount; ++j) d.correlation[i][j] = i == j ? 1 : 0.5L;
  return d;
}

TEST(WeakDetermination, NamesUnderstatedSpreadsAndTheStrongestPairWithTheOneToHold) {
  // A spread is understated if the direct fit's error is more than three times as large. For v
  // that limit is 3 * 0.25 = 0.75, and exactly 0.75 stays silent; for Rp it is 0.006, so 0.0061 is
  // named. The names come in parameter order, and the verb turns singular for a single one.
  const struct {
    const char* name;
    std::function<void(DirectFitResult&, EvaluationInputs&)> change;
    const char* line;  // "": none
  } cases[] = {
      {"nothing to say", [](DirectFitResult&, EvaluationInputs&) {}, ""},
      {"errors exactly three spreads", [](DirectFitResult& d, EvaluationInputs&) { d.errors[kV] = 0.75L; }, ""},
      {"one understated",
       [](DirectFitResult& d, EvaluationInputs&) { d.errors[kRp] = 0.0061L; },
       "Hinweis: die Streuung von Rp unterschätzt die Unsicherheit (Fehler des direkten Fits über 3 × Streuung)."},
      {"two understated",
       [](DirectFitResult& d, EvaluationInputs&) { d.errors[kV] = 1; d.errors[kP] = 0.2L; },
       "Hinweis: die Streuungen von v und p unterschätzen die Unsicherheit (Fehler des direkten Fits über 3 × Streuung)."},
      // v: 9.7 / 11.24 relative error, p: 0.4 / 0.72; the strongest pair is v-p.
      {"correlated pair",
       [](DirectFitResult& d, EvaluationInputs&) {
         // The relative errors are 9.7 / 11.24 = 0.86 for v and 0.4 / 0.72 = 0.56 for p, so v is
         // the one to hold.
         d.errors[kV] = 9.7L, d.errors[kP] = 0.4L, d.errors[kRp] = 0.1L;
         // The matrix is symmetric, so both entries are set. Strength goes by magnitude: -0.99999
         // beats the 0.9995 of v and Rp and is printed with four decimals as -1.0000.
         d.correlation[kV][kP] = d.correlation[kP][kV] = -0.99999L;
         d.correlation[kV][kRp] = d.correlation[kRp][kV] = 0.9995L;
       },
       "Hinweis: die Streuungen von v, p und Rp unterschätzen die Unsicherheit; v und p korrelieren zu "
       "-1.0000: v festhalten."},
      {"correlated only, the one with the larger relative error held",
       [](DirectFitResult& d, EvaluationInputs&) { d.correlation[kFs][kFp] = d.correlation[kFp][kFs] = 0.995L; },
       "Hinweis: die Streuungen von Fs und Fp unterschätzen die Unsicherheit; Fs und Fp korrelieren zu "
       "0.9950: Fs festhalten."},
      {"a held parameter is not named",
       [](DirectFitResult& d, EvaluationInputs& in) {
         // With v held, its strong correlation with p must be ignored, and p is not named on
         // account of it either.
         in.held[kV] = true;
         d.errors[kV] = 0;
         d.correlation[kV][kP] = d.correlation[kP][kV] = 0.999L;
       },
       ""},
      {"a failed direct fit says nothing",
       [](DirectFitResult& d, EvaluationInputs&) { d.outcome = DirectFitOutcome::kNoConvergence; d.errors[kV] = 9; },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluation e;
    DirectFitResult direct = RoundDirectFit();
    // The change may also set flags in the inputs, so it has to come before the tables are built:
    // a held v then shows "(fest)" in the plain report and in the one with the direct fit alike.
    c.change(direct, e.inputs);
    EXPECT_EQ(WeakDeterminationLine(e.inputs, *e.results, direct), c.line);
    // The line ends the screen lines and stands before the block's empty line; otherwise both are
    // as without a direct fit, byte for byte.
    Lines screen = e.Screen();
    Lines file = e.File();
    if (*c.line != '\0') {
      screen.push_back(c.line);
      file.insert(file.end() - 1, c.line);
    }
    EXPECT_EQ(ReportScreenLines(e.inputs, *e.data, *e.results, &direct), screen);
    EXPECT_EQ(ReportFileLines(e.inputs, *e.data, *e.results, &direct), file);
  }
}

}  // namespace

// The line of t0 in the file's own time system carries its spread there, with the digits that
// spread needs; held or without a spread it keeps the fixed digits of the system.
TEST(ReportLines, T0InTheFilesTimeSystemWithTheDigitsOfItsSpread) {
  // Evaluation puts t0 at 18 h, or 0.75 d, which is added to `dayStart`: 2457926.5 + 0.75 =
  // 2457927.25. In seconds it is 18 * 3600 = 64800.
  struct Case {
    TimeSystem system;
    long double dayStart, t0Spread;  // hours
    bool held;
    std::string screen, file;
  };
  // The spread is given to two significant digits and the value takes the same number of decimals:
  // 0.0005 h is 0.0000208 d, shown as 0.000021 with six decimals, and 0.0001 h is 0.0000042 d with
  // seven. Held or with a zero spread, JD falls back to eight decimals, and this row carries no
  // "(fest)".
  const Case cases[] = {
      {TimeSystem::kJd, 2457926.5L, 0.0005L, false, "     = 2457927.250000 ± 0.000021 JD", "   = 2457927.250000 ± 0.000021 JD"},
      {TimeSystem::kBtjd, 1683.5L, 0.0001L, false, "     = 1684.2500000 ± 0.0000042 BTJD", "   = 1684.2500000 ± 0.0000042 BTJD"},
      {TimeSystem::kSeconds, 0, 0.0005L, false, "     = 64800.0 ± 1.8 s", "   = 64800.0 ± 1.8 s"},
      {TimeSystem::kJd, 2457926.5L, 0.0005L, true, "     = 2457927.25000000 JD", "   = 2457927.25000000 JD"},
      {TimeSystem::kJd, 2457926.5L, 0, false, "     = 2457927.25000000 JD", "   = 2457927.25000000 JD"},
  };
  for (const Case& c : cases) {
    Evaluation e;
    e.data->source.timeSystem = c.system;
    e.data->source.dayStart = c.dayStart;
    e.results->parameterSpreads[kT0] = c.t0Spread;
    e.inputs.held[kT0] = c.held;
    // Looks for the whole line anywhere in the table, so the test fixes its exact text but not its
    // position.
    auto has = [](const Lines& lines, const std::string& line) {
      for (const std::string& l : lines)
        if (l == line) return true;
      return false;
    };
    EXPECT_TRUE(has(e.Screen(), c.screen)) << c.screen;
    EXPECT_TRUE(has(e.File(), c.file)) << c.file;
  }
}
