// The window and the command line are two front ends of one evaluation: with the same answers and
// the same seed (given to the window's evaluation through the random source) both write the same
// result file and the same picture at the same size.
#include <QProcess>

#include <filesystem>

#include "app_fixture.h"
#include "kern_graf.h"

#ifndef ECLIPSEFIT_EXECUTABLE
#error "ECLIPSEFIT_EXECUTABLE must name the built program"
#endif

namespace {

class InteractiveBatchTest : public AppFixture {};

TEST_F(InteractiveBatchTest, SameAnswersAndSeedGiveTheSameResultFileAndPicture) {
  MersenneTwisterRandom seeded;
  seeded.Seed(20141219);
  ::Setup().randomOverride = &seeded;
  // Prompts in order: count, factor, t0, v, p, Rp, Fs, Fp, m, slope answer, a, quadratic answer.
  const char* answers[] = {"40", "1,5", "2.751", "11", "0.73", "0.07", "0.0", "0.3926", "0.02", "j", "0", "n"};
  for (const char* answer : answers)
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(QString::fromUtf8(answer)));
  ASSERT_TRUE(TickUntil([] { return Console().inputComplete && RunControl().computationDone &&
                                    !RunControl().aborted; }));
  QTest::keyClick(window_.get(), Qt::Key_S);
  ASSERT_TRUE(TickUntil([this] { return FileExists(dir_.File("eclipsefit01.gif")); }));
  ::Setup().randomOverride = nullptr;
  const std::string measurements = ::Setup().inputs.measurementFileName;
  const std::string interactiveResult = ReadBytes(::Setup().inputs.resultFileName);
  ASSERT_NE(interactiveResult.find("Fit-Ergebnisse:"), std::string::npos);
  const std::string size = std::to_string(MaxX() + 1) + "x" + std::to_string(MaxY() + 1);

  std::filesystem::create_directory(dir_.File("batch"));
  QProcess batch;
  batch.start(QStringLiteral(ECLIPSEFIT_EXECUTABLE),
              {"--batch", QString::fromStdString(measurements), "--count", "40", "--factor", "1,5", "--t0",
               "2.751", "--v", "11", "--p", "0.73", "--rp", "0.07", "--fs", "0.0", "--fp", "0.3926", "--m",
               "0.02", "--vary-slope", "j", "--a", "0", "--vary-quadratic", "n", "--seed", "20141219",
               "--result", QString::fromStdString(dir_.File("batch/ergebnis.txt")), "--picture",
               QString::fromStdString(dir_.File("batch/bild.gif")), "--size", QString::fromStdString(size)});
  ASSERT_TRUE(batch.waitForFinished(120000));
  EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

  EXPECT_EQ(ReadBytes(dir_.File("batch/ergebnis.txt")), interactiveResult);
  const std::string picture = ReadBytes(dir_.File("eclipsefit01.gif"));
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_TRUE(ReadBytes(dir_.File("batch/bild.gif")) == picture) << "pictures differ at " << size;
}

}  // namespace
