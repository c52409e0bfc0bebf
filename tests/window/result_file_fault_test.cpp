// An evaluation on a failing disk: whatever byte of the result file's writes fails, the file holds
// its bytes from before the evaluation plus whole blocks only (the echo of the inputs, each message
// line of the fitter and the campaign, the results block); the chi² log keeps its old bytes when
// its write fails, and is otherwise always one evaluation's whole log; and the user is told which
// file failed and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "evaluation_core.h"
#include "evaluation_setup.h"
#include "fault_injection.h"
#include "fit_campaign.h"
#include "input_echo.h"
#include "rendered_output.h"
#include "report_layout.h"
#include "results_report.h"
#include "test_support.h"

namespace {

class FixedRandom : public RandomSource {
 public:
  long double Uniform() override { return 0.25L; }
};

// An evaluation whose fits fail (all points at one time make the curvature matrix singular), so
// that the result file gets message lines between the echo and the results block.
class EvaluationOnFailingDisk : public testing::Test {
 protected:
  void SetUp() override {
    EvaluationSetupState& s = ::Setup();
    s = EvaluationSetupState{};
    s.inputs.resultFileName = dir_.File("ergebnis.txt");
    s.inputs.measurementFileName = dir_.File("messdaten.csv");
    s.inputs.variationCount = 3;
    s.inputs.errorMagnificationFactor = 1;
    s.inputs.varySlope = s.inputs.varyQuadratic = true;
    s.inputs.startValues = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
    s.inputs.startParameters = s.inputs.startValues;
    s.chi2LogFileName = dir_.File("test.txt");
    for (int i = 1; i <= 12; ++i) {
      s.data.times[i] = 2.75L;
      s.data.fluxes[i] = s.data.measuredFluxes[i] = 0.4L;
      s.data.fluxErrors[i] = 0.01L;
    }
    s.data.pointCount = 12;
  }
  void TearDown() override {
    ::Setup().resultFile.Close();
    ::Setup() = EvaluationSetupState{};
  }

  // The result file's part of an evaluation, as the program runs it.
  void Evaluate() {
    EvaluationSetupState& s = ::Setup();
    s.resultFile.Open(s.inputs.resultFileName, TextFileWriter::Mode::kAppend);
    s.resultFile.WriteLines(EchoLines(s.inputs));
    EvaluationOutput output;
    output.console = [](const std::string&) {};
    output.resultFile = &s.resultFile;
    RenderMessages(output);
    FixedRandom random;
    RunFitCampaign(s.inputs, s.data, random, output, s.chi2LogFileName, *results_);
    ComputeStatistics(s.inputs.variationCount, *results_);
    s.resultFile.WriteLines(ReportFileLines(s.inputs, s.data, *results_));
    s.resultFile.Close();
  }

  TemporaryDirectory dir_;
  std::unique_ptr<CampaignResults> results_ = std::make_unique<CampaignResults>();
};

const std::string kBefore = "Datei mit den csv-Daten: alt.csv\r\nFit-Ergebnisse:\r\n\r\n";

TEST_F(EvaluationOnFailingDisk, TheResultFileGetsWholeBlocksOnlyWhereverAWriteFails) {
  const std::string name = ::Setup().inputs.resultFileName;
  WriteBytes(name, kBefore);
  std::vector<std::string> blocks;
  {
    const RecordedWrites recorded(name);
    Evaluate();
    blocks = recorded.Writes();
  }
  // Echo, the fitter's message, "fehlgeschlagen!", results.
  ASSERT_GE(blocks.size(), 4u);
  EXPECT_EQ(blocks.front().substr(0, 25), "Datei mit den csv-Daten: ");
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), "fehlgeschlagen!\r\n"), blocks.end());
  EXPECT_EQ(blocks.back().substr(0, 17), "Fit-Ergebnisse:\r\n");
  std::string all;
  for (const std::string& b : blocks) all += b;
  ASSERT_EQ(ReadBytes(name), kBefore + all);

  for (std::size_t offset = 0; offset < all.size(); ++offset) {
    WriteBytes(name, kBefore);
    WriteBytes(::Setup().chi2LogFileName, "chi^2\r\n");
    std::string error;
    {
      const FailingWrites failing(offset, name);
      try {
        Evaluate();
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    }
    ::Setup().resultFile.Close();
    // The blocks that ended before the failing byte, and nothing of the one it hit.
    std::string expected = kBefore;
    for (std::size_t used = 0, i = 0; i < blocks.size() && used + blocks[i].size() <= offset; ++i) {
      used += blocks[i].size();
      expected += blocks[i];
    }
    ASSERT_EQ(ReadBytes(name), expected) << "failing byte " << offset;
    ASSERT_NE(error.find("Datei \"" + name + "\": Schreibfehler"), std::string::npos)
        << "failing byte " << offset << ": " << error;
  }
}

TEST_F(EvaluationOnFailingDisk, AFailingChi2LogKeepsItsOldBytes) {
  const std::string log = ::Setup().chi2LogFileName;
  WriteBytes(::Setup().inputs.resultFileName, kBefore);
  WriteBytes(log, "chi^2\r\n");
  Evaluate();
  const std::string complete = ReadBytes(log);
  ASSERT_GT(complete.size(), 7u);
  for (std::size_t offset = 0; offset < complete.size(); ++offset) {
    WriteBytes(log, "chi^2\r\n");
    {
      const FailingWrites failing(offset, log);
      EXPECT_THROW(Evaluate(), std::runtime_error) << offset;
    }
    ::Setup().resultFile.Close();
    EXPECT_EQ(ReadBytes(log), "chi^2\r\n") << offset;
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(log).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".test.txt.tmp"), std::string::npos) << entry.path();
}

// Another evaluation in the same folder has finished its log meanwhile: this one's log replaces
// it whole, heading and chi², and never adds to it, so the log is always one evaluation's.
TEST_F(EvaluationOnFailingDisk, TheChi2LogIsReplacedWholeNeverAddedTo) {
  const std::string log = ::Setup().chi2LogFileName;
  WriteBytes(::Setup().inputs.resultFileName, kBefore);
  WriteBytes(log, "chi^2\r\n    99.000\r\n");
  Evaluate();
  const std::vector<std::string> lines = ReadTextFileLines(log);
  ASSERT_EQ(lines.size(), 2u) << ReadBytes(log);
  EXPECT_EQ(lines[0], "chi^2");
  EXPECT_NE(lines[1], "    99.000");
}

TEST_F(EvaluationOnFailingDisk, ANonFiniteChi2IsLoggedAsOneFixedText) {
  // Fluxes of NaN make every chi² NaN, whatever its sign.
  for (int i = 1; i <= 12; ++i) {
    ::Setup().data.times[i] = 2 + 0.1L * i;
    ::Setup().data.measuredFluxes[i] = std::numeric_limits<long double>::quiet_NaN();
  }
  WriteBytes(::Setup().chi2LogFileName, "chi^2\r\n");
  Evaluate();
  EXPECT_EQ(ReadBytes(::Setup().chi2LogFileName), "chi^2\r\n" + kChi2NotFinite + "\r\n");
}

TEST_F(EvaluationOnFailingDisk, AFullDeviceLeavesWholeBlocksAndTheOldLog) {
  FullDevice device;
  SKIP_UNLESS_MOUNTED(device);
  EvaluationSetupState& s = ::Setup();
  s.inputs.resultFileName = device.File("ergebnis.txt");
  s.chi2LogFileName = device.File("test.txt");
  WriteBytes(s.inputs.resultFileName, kBefore);
  WriteBytes(s.chi2LogFileName, "chi^2\r\n");
  std::vector<std::string> blocks;
  {
    const RecordedWrites recorded(s.inputs.resultFileName);
    Evaluate();
    blocks = recorded.Writes();
  }
  // Again on the full device; the result file's last page has room for a few blocks only.
  const std::string big(3900, 'x');
  WriteBytes(s.inputs.resultFileName, kBefore + big);
  WriteBytes(s.chi2LogFileName, "chi^2\r\n");
  device.Fill();
  std::string error;
  try {
    Evaluate();
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  s.resultFile.Close();
  EXPECT_NE(error.find("Kein Speicherplatz mehr auf dem Gerät"), std::string::npos) << error;
  const std::string after = ReadBytes(s.inputs.resultFileName);
  std::string expected = kBefore + big;
  std::size_t i = 0;
  while (i < blocks.size() && after.size() > expected.size()) expected += blocks[i++];
  EXPECT_EQ(after, expected);
  EXPECT_LT(i, blocks.size()) << "the device was not full";
  EXPECT_EQ(ReadBytes(s.chi2LogFileName), "chi^2\r\n");
  EXPECT_EQ(device.Names().size(), 2u);
}

}  // namespace
