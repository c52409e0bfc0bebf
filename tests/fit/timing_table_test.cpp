// The timing table's bytes on a small table written out by hand, and its numbers read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "number_text.h"
#include "timing_table.h"

namespace {

TimingTableRow TableRow(long long epoch, EpochKind kind, long double t0, long double spread, long double p16,
                        long double p84, long double oc, long long points, long long fits, long double chi2nu,
                        long double beta, const std::string& method) {
  TimingTableRow r;
  r.epoch = epoch;
  r.kind = kind;
  r.t0 = t0;
  r.spread = spread;
  r.p16 = p16;
  r.p84 = p84;
  r.ocSeconds = oc;
  r.points = points;
  r.completedFits = fits;
  r.chi2nu = chi2nu;
  r.beta = beta;
  r.method = method;
  return r;
}

}  // namespace

TEST(TimingTable, BytesOfASmallTable) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const std::vector<TimingTableRow> rows = {
      TableRow(-2, EpochKind::kPrimary, 1500.25L, 0.0125L, 1500.2375L, 1500.2625L, -12.5L, 216, 100, 1.03125L, 1.25L,
               "mc"),
      TableRow(-2, EpochKind::kSecondary, 1501.125L, 0.5L, nan, nan, nan, 40, 0, nan, nan, "permutation"),
      TableRow(3, EpochKind::kPrimary, 1510.75L, 0.25L, 1510.5L, 1511, 7, 217, 99, 0.875L, 1, "a,b \"x\"")};
  TimingTableTimes btjd;
  btjd.system = "BTJD";
  btjd.hasAbsolute = true;
  btjd.absoluteOffset = 2457000;
  btjd.absoluteSystem = "BJD";
  const std::string header =
      "epoch,kind,t0,t0_spread,t0_p16,t0_p84,time_system,t0_absolute,absolute_system,oc_s,points,completed_fits,"
      "chi2nu,beta,method\r\n";
  EXPECT_EQ(TimingTableBytes(rows, btjd),
            header +
                "-2,primary,1500.25,0.0125,1500.2375,1500.2625,BTJD,2458500.25,BJD,-12.5,216,100,1.03125,1.25,mc\r\n"
                "-2,secondary,1501.125,0.5,,,BTJD,2458501.125,BJD,,40,0,,,permutation\r\n"
                "3,primary,1510.75,0.25,1510.5,1511,BTJD,2458510.75,BJD,7,217,99,0.875,1,\"a,b \"\"x\"\"\"\r\n");

  // A system without an absolute counterpart leaves those two fields empty; its name is
  // Windows-1252 like every text of the file.
  TimingTableTimes own;
  own.system = "Zeitma\u00df";
  own.absoluteOffset = 2457000;  // not used without hasAbsolute
  own.absoluteSystem = "BJD";
  EXPECT_EQ(TimingTableBytes({rows[0]}, own),
            header + "-2,primary,1500.25,0.0125,1500.2375,1500.2625,Zeitma\xdf,,,-12.5,216,100,1.03125,1.25,mc\r\n");
  EXPECT_EQ(TimingTableBytes({}, btjd), header);
}

// Every finite number reads back (ParseReal, the program's own reader) as the same long double,
// including a BJD with more digits than a double holds; undefined values are empty.
TEST(TimingTable, NumbersReadBackExactly) {
  const long double bjd = 2459500.123456789012L;
  ASSERT_NE(static_cast<long double>(static_cast<double>(bjd)), bjd);  // the premise: beyond double
  for (const long double x : {bjd, 1 / 3.0L, -7.25L, 1e-30L, 6.02214076e23L, 0.1L, 0.0L,
                              std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::max()}) {
    const std::string text = TimingNumberText(x);
    long double back = 0;
    ASSERT_EQ(ParseReal(text, back), 0) << text;
    EXPECT_EQ(back, x) << text;
    EXPECT_EQ(text.find_first_of(", "), std::string::npos) << text;
  }
  EXPECT_EQ(TimingNumberText(std::numeric_limits<long double>::quiet_NaN()), "");
  EXPECT_EQ(TimingNumberText(std::numeric_limits<long double>::infinity()), "");
  EXPECT_EQ(TimingNumberText(-std::numeric_limits<long double>::infinity()), "");
  EXPECT_EQ(TimingNumberText(2459500.5L), "2459500.5");
}
