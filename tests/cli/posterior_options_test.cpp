// The posterior's option texts: the three forms of --prior read into their numbers, a prior on t0
// in the file's time system turned into hours (the mean as a time, sigma as a span, a uniform
// range's ends as times), the other parameters kept as given.
#include <gtest/gtest.h>

#include "posterior_options.h"

TEST(PosteriorOptions, PriorFormsAreReadIntoTheirNumbers) {
  struct Case {
    const char* text;
    int index;
    bool gaussian;
    long double first, second;
  } cases[] = {
      {"v=311.8\xC2\xB1" "3.1", kV, true, 311.8L, 3.1L},
      {"Rp = 0.2 +- 0.05", kRp, true, 0.2L, 0.05L},
      {"t0=2457926.6..2457926.7", kT0, false, 2457926.6L, 2457926.7L},
      {"fp=-1e-3..2E-2", kFp, false, -1e-3L, 2e-2L},
  };
  for (const Case& c : cases) {
    PriorOption prior;
    EXPECT_EQ(ParsePriorText(c.text, prior), "") << c.text;
    EXPECT_EQ(prior.index, c.index) << c.text;
    EXPECT_EQ(prior.gaussian, c.gaussian) << c.text;
    EXPECT_NEAR(static_cast<double>(prior.first), static_cast<double>(c.first), 1e-12 * std::fabs(static_cast<double>(c.first))) << c.text;
    EXPECT_NEAR(static_cast<double>(prior.second), static_cast<double>(c.second), 1e-12 * std::fabs(static_cast<double>(c.second))) << c.text;
    EXPECT_EQ(prior.text, c.text);
  }
  PriorOption prior;
  for (const char* bad : {"v", "v=", "v=1", "v=..2", "v=1..", "v=+-1", "q=1..2", "v=1+-", "v=1+-x", "v=2..1", "v=1+-0", "v=1+--1"})
    EXPECT_NE(ParsePriorText(bad, prior), "") << bad;
}

TEST(PosteriorOptions, PriorOnT0IsTurnedIntoHoursOfTheFilesTimeSystem) {
  MeasurementSource jd;
  jd.timeSystem = TimeSystem::kJd;
  jd.dayStart = 2457926.0L;  // JD days begin at noon: the hours count from there
  MeasurementSource minutes;
  minutes.timeSystem = TimeSystem::kMinutes;
  const std::vector<PriorOption> priors = {{kT0, true, 2457926.25L, 0.01L, "a"}, {kV, true, 311.8L, 3.1L, "b"}};
  const std::vector<ModelPriorSpec> inJd = PriorsInHours(priors, jd);
  ASSERT_EQ(inJd.size(), 2u);
  EXPECT_NEAR(static_cast<double>(inJd[0].first), 6.0, 1e-6);    // 0.25 d after the day's start
  EXPECT_NEAR(static_cast<double>(inJd[0].second), 0.24, 1e-12);  // 0.01 d
  EXPECT_EQ(inJd[0].echo, "a");
  EXPECT_EQ(inJd[1].first, 311.8L);
  EXPECT_EQ(inJd[1].second, 3.1L);
  const std::vector<ModelPriorSpec> uniform = PriorsInHours({{kT0, false, 90, 150, "c"}}, minutes);
  EXPECT_NEAR(static_cast<double>(uniform[0].first), 1.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(uniform[0].second), 2.5, 1e-15);
}
