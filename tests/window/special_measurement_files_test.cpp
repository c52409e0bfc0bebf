// Choosing a measurement file that holds no measurements: a FIFO (which once hung the program)
// and an empty file. Each gets a message box that says what it is, and the open dialog comes back;
// the program neither hangs nor starts an evaluation on it.
#include <sys/stat.h>

#include "app_fixture.h"

namespace {

using SpecialMeasurementFiles = AppFixture;

TEST_F(SpecialMeasurementFiles, AreExplainedAndTheOpenDialogComesBack) {
  const std::string fifo = dir_.File("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = dir_.File("leer.csv");
  WriteBytes(empty, "");
  for (const std::string& name : {fifo, empty})
    answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(name)));
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(
                                             dir_.File("messdaten_2014-04-21.csv"))));
  ReadEvaluationInput();
  const std::vector<ShownDialog>& shown = answerer_->shown;
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0].kind, ShownDialog::kOpen);
  EXPECT_EQ(shown[1].kind, ShownDialog::kMessage);
  EXPECT_EQ(shown[1].value.toStdString(),
            "Datei \"" + fifo + "\": ist eine Pipe (FIFO), keine gewöhnliche Datei");
  EXPECT_EQ(shown[2].kind, ShownDialog::kOpen);
  EXPECT_EQ(shown[3].kind, ShownDialog::kMessage);
  EXPECT_EQ(shown[3].value.toStdString(), "Datei \"" + empty + "\": enthält keine Messpunkte");
  EXPECT_EQ(shown[4].kind, ShownDialog::kOpen);
  EXPECT_EQ(::Setup().data.pointCount, 400);
  EXPECT_TRUE(Console().inputComplete);
}

}  // namespace
