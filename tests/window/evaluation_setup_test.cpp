// Evaluation setup driven through the real dialogs: the prompts and their defaults, the answers
// and the echo block, the file dialogs, the chi² log, the clock seeding, rejected measurement
// files, the active-window guard.
#include <unistd.h>

#include <cstdio>

#include "app_fixture.h"
#include "windows1252.h"

namespace {

using EvaluationSetupTest = AppFixture;

// Accepts whatever default a prompt offers. Scripted answers are used up in prompt order, so tests
// queue it as a placeholder until the prompt that gets a typed answer.
const DialogAnswerer::Action kEnter = [](QWidget& d) { DialogAnswerer::PressEnter(d); };

// The echo block for the given answers and the vary flags they set, as Windows-1252 bytes with
// CR LF.
std::string EchoBlock(const std::string& file, const std::string& t0, const std::string& slope,
                      const std::string& quadratic, bool varySlope, bool varyQuadratic) {
  // The accented letters are single bytes such as \xE4. Where the next letter is a hex digit, as
  // in "\xDF" "erhalb", the literal must stay split, because the escape would otherwise swallow
  // the e. The double blanks belong to the expected bytes.
  std::string text = "Datei mit den csv-Daten: " + file + "\r\n" +
                     "Anzahl der zuf\xE4lligen Variationen: 100\r\n"
                     "Eingabedaten:\r\n"
                     "t0 = " + t0 + "\r\n"
                     "v  = 11.24\r\n"
                     "p  = 0.72\r\n"
                     "Rp = 0.0707\r\n"
                     "Fs = 0.0\r\n"
                     "Fp = 0.3926\r\n"
                     "lineare \xC4nderung au\xDF" "erhalb der Ekliptik = 0.025\r\n"
                     "Soll auch diese Steigung  variiert werden (j/n)? " + slope + "\r\n"
                     "zus\xE4tzliche quadratische \xC4nderung  = 0\r\n"
                     "Soll  auch diese variiert werden (j/n)? " + quadratic + "\r\n";
  // A varied slope repeats its value under the short name m and then asks the quadratic question
  // in other words, with the same answer as above.
  if (varySlope)
    text += "m  = 0.025\r\n"
            "Soll zus\xE4tzlich eine quadr. \xC4nderung ber\xFC" "cksichtigt werden (j/n)? " +
            quadratic + "\r\n";
  // Both flags are needed: with slope n and quadratic j the block goes straight from the second
  // question to the closing empty line.
  if (varySlope && varyQuadratic) text += "a  = 0\r\n";
  // The closing empty line belongs to the block, so two evaluations in one file compare as two of
  // these strings joined.
  return text + "\r\n";
}

// Nothing is scripted here, so each dialog is accepted with what it offers. The expected values
// are therefore the defaults of a first evaluation.
TEST_F(EvaluationSetupTest, FirstEvaluationWithEnterOnly) {
  const std::string resultFile = dir_.File("messdaten_2014-04-21res.txt");
  // The old line makes a truncated file noticeable: it must still stand in front of the new echo
  // block.
  WriteBytes(resultFile, "vorher\r\n");
  ReadEvaluationInput();

  ASSERT_TRUE(Console().inputComplete);
  const std::vector<ShownDialog>& shown = answerer_->shown;
  // Stops the test before shown[0] and shown[1] are read from a list that is too short.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ShownDialog::kOpen);
  EXPECT_EQ(shown[0].title, "Öffne csv-Datei");
  EXPECT_EQ(shown[0].value.toStdString(), dir_.File("messdaten_2014-04-21.csv"));
  EXPECT_EQ(shown[1].kind, ShownDialog::kSave);
  EXPECT_EQ(shown[1].title, "Name der Ergebnisdatei");
  EXPECT_EQ(shown[1].value.toStdString(), resultFile);

  // One default per prompt in the order asked. Places 9 and 11, counted from 0, are the two yes/no
  // questions; later tests count their answers by this order.
  const std::vector<QString> expectedDefaults = {"100",    "1", "2.75",  "11.24", "0.72", "0.0707",
                                                 "0.0",    "0.3926", "0.025", "j",   "0",  "j"};
  EXPECT_EQ(InputDefaults(), expectedDefaults);
  // The shown list also holds the file dialogs, so the input prompts are picked out by kind before
  // the comparison.
  std::vector<QString> prompts;
  for (const ShownDialog& d : shown)
    if (d.kind == ShownDialog::kInput) prompts.push_back(d.title);
  // The comparison is literal, double blanks included. The prompt says Ecliptik while the echo
  // block says Ekliptik, so neither text can be derived from the other.
  const std::vector<QString> expectedPrompts = {
      "Anzahl der zufälligen Variationen: ", "Vergrößerung der Fehler um den Faktor", "t0 = ",
      "v  = ", "p  = ", "Rp = ", "Fs = ", "Fp = ", "lineare Änderung außerhalb der Ecliptik = ",
      "Soll auch diese Steigung  variiert werden (j/n)? ", "zusätzliche quadratische Änderung  = ",
      "Soll  auch diese variiert werden (j/n)? "};
  EXPECT_EQ(prompts, expectedPrompts);

  // The existing result file was appended to.
  EXPECT_EQ(ReadBytes(resultFile),
            "vorher\r\n" + EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2.75", "j", "j", true, true));
  // After the input alone the log has its heading and no chi² value.
  EXPECT_EQ(ReadBytes(dir_.File("test.txt")), "chi^2\r\n");

  const EvaluationSetupState& s = ::Setup();
  EXPECT_EQ(s.data.pointCount, 400);
  EXPECT_EQ(s.data.measuredFluxes, s.data.fluxes);
  EXPECT_EQ(s.inputs.variationCount, 100);
  EXPECT_EQ(s.inputs.errorMagnificationFactor, 1.0L);
  EXPECT_TRUE(s.inputs.varySlope);
  EXPECT_TRUE(s.inputs.varyQuadratic);
  // These comparisons are exact. 0.0707 has no finite binary form, so where long double is wider
  // than double, an answer converted through double would not equal the literal.
  EXPECT_EQ(s.inputs.startParameters[kT0], 2.75L);
  EXPECT_EQ(s.inputs.startParameters[kRp], 0.0707L);
  EXPECT_EQ(s.inputs.startParameters[kM], 0.025L);
  EXPECT_EQ(s.dataDirectory, dir_.File(""));
  EXPECT_EQ(s.pictureBaseName, "eclipsefit");
  EXPECT_EQ(Kern().charWidth, TextWidth("T"));  // Courier 12 selected for the report
}

// A series as a camera's software writes it: blank-separated time and flux under a header,
// 5000 points, no errors. The window reads it like the command line: all points, the errors from
// the scatter, and the echo names the skipped header and the error's origin.
TEST_F(EvaluationSetupTest, TwoColumnsWithAHeaderAndManyPoints) {
  // The same values as the prompts' defaults, so the start model fits the series and only the
  // added noise is left as scatter.
  const ParameterVector truth = MakeParameterVector(2.75L, 11.24L, 0.72L, 0.0707L, 0, 0.3926L, 0.025L, 0);
  std::string bytes = "time_h flux\n";
  for (int i = 0; i < 5000; ++i) {
    // Runs from 2.5 at i = 0 to 3.0 at i = 4999, with t0 = 2.75 in the middle. The step of about
    // 0.0001 survives the six decimals printed below.
    const long double t = 2.5L + 0.5L * i / 4999;
    // A fixed alternating pattern of 0.01 as the noise: its rms about the model is 0.01.
    char line[64];
    std::snprintf(line, sizeof line, "%.6Lf %.6Lf\n", t, ModelFlux(truth, t) + (i % 2 == 0 ? 0.01L : -0.01L));
    bytes += line;
  }
  // Replaces the sample under the name the open dialog offers, so no file choice has to be
  // scripted.
  WriteBytes(dir_.File("messdaten_2014-04-21.csv"), bytes);
  ReadEvaluationInput();

  ASSERT_TRUE(Console().inputComplete);
  const EvaluationSetupState& s = ::Setup();
  ASSERT_EQ(s.data.pointCount, 5000);
  EXPECT_TRUE(s.data.source.errorsFromScatter);
  // The sigma is an estimate from rounded values, so it gets a tolerance of 5 percent of the 0.01
  // put in.
  EXPECT_NEAR(static_cast<double>(s.data.source.scatterSigma), 0.01, 0.0005);
  // Points are counted from 1, so 1 and 5000 are the first and the last: both carry the one sigma
  // found for the series.
  EXPECT_EQ(s.data.fluxErrors[1], s.data.source.scatterSigma);
  EXPECT_EQ(s.data.fluxErrors[5000], s.data.source.scatterSigma);
  const std::string echo = ReadBytes(dir_.File("messdaten_2014-04-21res.txt"));
  // The search text begins with the last parameter line, which ties the extra lines to the place
  // right after it. It stops before the digits of sigma, which are only known approximately.
  EXPECT_NE(echo.find("a  = 0\r\nKopfzeile (Zeile 1) \xFC" "bersprungen: \"time_h flux\"\r\n"
                      "Spalten: Zeit 1 \"time_h\", Fluss 2 \"flux\", keine Fehlerspalte\r\n"
                      "Flussfehler aus der Streuung: sigma = "),
            std::string::npos)
      << echo;
}

TEST_F(EvaluationSetupTest, CommaAnswerIsEchoedAsTypedAndOfferedNextTime) {
  // Two Enters pass the count and the error factor, so the typed 2,75 reaches t0.
  answerer_->Script(ShownDialog::kInput, kEnter);
  answerer_->Script(ShownDialog::kInput, kEnter);
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("2,75"));
  // Only the slope is varied: the echo has the m lines but not the a line.
  for (int i = 0; i < 8; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
  // The twelfth answer, after 3 + 8 others, and so the one for the quadratic question.
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("n"));
  ReadEvaluationInput();
  const std::string resultFile = dir_.File("messdaten_2014-04-21res.txt");
  // The comma is read as a decimal point for the number, while the text is kept as typed for the
  // echo and the next default.
  EXPECT_EQ(::Setup().inputs.startValues[kT0], 2.75L);
  EXPECT_EQ(::Setup().inputs.startValueTexts[kT0], "2,75");
  const std::string expected = EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2,75", "j", "n", true, false);
  EXPECT_EQ(ReadBytes(resultFile), expected);
  EXPECT_FALSE(::Setup().inputs.varyQuadratic);

  // The next evaluation offers the typed texts and appends to the same file.
  answerer_->shown.clear();
  ::Setup().resultFile.Close();
  // No script is left for this run, so it accepts the offered defaults. An echo equal to the first
  // one shows that they came from the earlier answers. The list of shown dialogs was cleared so
  // that InputDefaults() sees this run alone.
  ReadEvaluationInput();
  const std::vector<QString> defaults = InputDefaults();
  ASSERT_EQ(defaults.size(), 12u);
  EXPECT_EQ(defaults[2], "2,75");
  EXPECT_EQ(defaults[11], "n");
  EXPECT_EQ(ReadBytes(resultFile), expected + expected);
}

TEST_F(EvaluationSetupTest, AnswersSetTheVaryFlagsAndTheEcho) {
  const struct {
    const char* slope;
    const char* quadratic;
    bool varySlope, varyQuadratic;
  } cases[] = {
      {"J", "J", true, true},    // upper case counts like lower case
      {"n", "j", false, true},   // a varied quadratic alone adds nothing to the echo
  };
  const std::string resultFile = dir_.File("messdaten_2014-04-21res.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slope << " " << c.quadratic);
    // Nine Enters cover count, factor, t0, v, p, Rp, Fs, Fp and the linear change. The tenth
    // answer is the slope question, the eleventh the quadratic value, the twelfth its question.
    for (int i = 0; i < 9; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(c.slope));
    answerer_->Script(ShownDialog::kInput, kEnter);
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(c.quadratic));
    ReadEvaluationInput();
    ASSERT_TRUE(Console().inputComplete);
    const EvaluationInputs& in = ::Setup().inputs;
    EXPECT_EQ(in.varySlope, c.varySlope);
    EXPECT_EQ(in.varyQuadratic, c.varyQuadratic);
    // The echo keeps the letter as typed: J sets the flag like j but is written as J.
    const std::string slope(1, std::string(c.slope).back());
    const std::string quadratic(1, std::string(c.quadratic).back());
    ::Setup().resultFile.Close();
    EXPECT_EQ(ReadBytes(resultFile), EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2.75", slope,
                                               quadratic, c.varySlope, c.varyQuadratic));
    // Evaluations append, so the next case would otherwise find two blocks where it expects one.
    std::filesystem::remove(resultFile);
  }
}

TEST_F(EvaluationSetupTest, EveryEvaluationSeedsTheGeneratorFromTheClock) {
  // StartEvaluation() below works on the inputs and file names gathered here.
  ReadEvaluationInput();
  ASSERT_TRUE(Console().inputComplete);
  // Each start of an evaluation must replace whatever state the generator had: put the same
  // state in before two starts, and the numbers drawn after them still differ.
  MersenneTwisterRandom reference;
  // The first number after seed 42 is what a start would leave to be drawn if it did not reseed.
  reference.Seed(42);
  const long double unseeded = reference.Uniform();
  long double drawn[2];
  for (long double& u : drawn) {
    ::Setup().random.Seed(42);
    StartEvaluation();
    u = ::Setup().random.Uniform();
    EXPECT_NE(u, unseeded);
  }
  // The two starts follow each other closely, so a seed taken from whole seconds would most likely
  // be the same for both and fail here.
  EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(EvaluationSetupTest, VariationCountIsCappedAndMustBePositive) {
  // Two answers for the same prompt: 0 is refused and asked again, 5000 is accepted but lowered to
  // 1000.
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("0"));
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("5000"));
  ReadEvaluationInput();
  const std::vector<QString> defaults = InputDefaults();
  ASSERT_GE(defaults.size(), 2u);
  EXPECT_EQ(defaults[0], "100");
  EXPECT_EQ(defaults[1], "0");  // the rejected count is asked for again
  EXPECT_EQ(::Setup().inputs.variationCount, 1000);
  const std::string echo = ReadBytes(dir_.File("messdaten_2014-04-21res.txt"));
  // The echo shows the count as typed, not the 1000 that the evaluation uses.
  EXPECT_NE(echo.find("Variationen: 5000\r\n"), std::string::npos);
}

TEST_F(EvaluationSetupTest, ErrorFactorMustNotBeZeroAndCountsByItsMagnitude) {
  answerer_->Script(ShownDialog::kInput, kEnter);
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("0"));
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("-2,5"));
  ReadEvaluationInput();
  const std::vector<QString> defaults = InputDefaults();
  ASSERT_GE(defaults.size(), 4u);
  EXPECT_EQ(defaults[1], "1");
  EXPECT_EQ(defaults[2], "0");     // 0 is asked for again
  EXPECT_EQ(defaults[3], "2.75");  // -2,5 is taken: the next prompt is t0
  // The factor is stored with its sign; the magnitude is taken when the errors are scaled, so they
  // stay positive: 0.010 becomes 0.025.
  EXPECT_EQ(::Setup().inputs.errorMagnificationFactor, -2.5L);
  EXPECT_EQ(::Setup().inputs.errorMagnificationText, "-2,5");
  // The sample's first error, 0.010, magnified by 2.5.
  EXPECT_EQ(::Setup().data.fluxErrors[1], 0.010L * 2.5L);
}

TEST_F(EvaluationSetupTest, AStartWithoutInfluenceIsRefusedAndAValueWithAnExclamationMarkIsHeld) {
  // p = 0 free: the message box, nothing written, the input begins again; then "0!" holds it.
  for (int round = 0; round < 2; ++round) {
    // Count, factor, t0 and v are accepted, the fifth answer is p, and seven more complete the
    // twelve. Both rounds are queued beforehand because one call of ReadEvaluationInput() runs
    // through both.
    for (int i = 0; i < 4; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(round == 0 ? "0" : "0!"));
    for (int i = 0; i < 7; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
  }
  const std::string resultFile = dir_.File("messdaten_2014-04-21res.txt");
  ReadEvaluationInput();
  ASSERT_TRUE(Console().inputComplete);
  std::vector<ShownDialog> boxes;
  for (const ShownDialog& d : answerer_->shown)
    if (d.kind == ShownDialog::kMessage) boxes.push_back(d);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].value.toStdString().find("p = 0 (das Modell hängt nur von p² ab"), std::string::npos)
      << boxes[0].value.toStdString();
  EXPECT_NE(boxes[0].value.toStdString().find("im Fenster ein \"!\" hinter dem Startwert"), std::string::npos);
  // One echo block only, with the value as typed.
  std::string expected = EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2.75", "j", "j", true, true);
  // The 9 characters of "p  = 0.72" are replaced, which leaves the line end in place.
  expected.replace(expected.find("p  = 0.72"), 9, "p  = 0!");
  EXPECT_EQ(ReadBytes(resultFile), expected);
  EXPECT_EQ(ReadBytes(dir_.File("test.txt")), "chi^2\r\n");
  const EvaluationInputs& in = ::Setup().inputs;
  EXPECT_EQ(in.startValues[kP], 0.0L);
  EXPECT_TRUE(in.held[kP]);
  // Fs and the quadratic change start at 0 too and must stay free, so it is the exclamation mark
  // that holds a value, not the zero.
  for (int j = 1; j <= kParameterCount; ++j)
    if (j != kP) EXPECT_FALSE(in.held[j]) << j;
}

TEST_F(EvaluationSetupTest, RejectedMeasurementFileBringsTheOpenDialogBack) {
  const std::string bad = dir_.File("schlecht.csv");
  WriteBytes(bad, "1.0;0.5;0.01\r\n1.1; 0.5;0.01\r\n");
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(bad)));
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(
                                             dir_.File("messdaten_2014-04-21.csv"))));
  ReadEvaluationInput();
  const std::vector<ShownDialog>& shown = answerer_->shown;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, ShownDialog::kOpen);
  EXPECT_EQ(shown[1].kind, ShownDialog::kMessage);
  EXPECT_EQ(shown[1].value.toStdString(),
            "Datei \"" + bad + "\", Zeile 2: Fluss beginnt mit einem Leerzeichen");
  EXPECT_EQ(shown[2].kind, ShownDialog::kOpen);
  // The count is that of the second file; the valid first line of the rejected one has left no
  // point behind.
  EXPECT_EQ(::Setup().data.pointCount, 400);
  EXPECT_EQ(::Setup().inputs.measurementFileName, dir_.File("messdaten_2014-04-21.csv"));
}


TEST_F(EvaluationSetupTest, AMeasurementFileThatCannotBeOpenedIsReported) {
  std::vector<std::string> unreadable = {dir_.File("sockel.csv")};
  MakeSocket(unreadable[0]);
  // Root can read a file whatever its permission bits say, so the locked file is a case for
  // ordinary users only.
  if (::geteuid() != 0) {
    unreadable.push_back(dir_.File("gesperrt.csv"));
    WriteBytes(unreadable[1], "1.0;0.5;0.01\r\n");
    std::filesystem::permissions(unreadable[1], std::filesystem::perms::none);
  }
  for (const std::string& file : unreadable)
    answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(file)));
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(
                                             dir_.File("messdaten_2014-04-21.csv"))));
  ReadEvaluationInput();
  const std::vector<ShownDialog>& shown = answerer_->shown;
  // Each refused file gives an open dialog and a message, and one last open dialog takes the good
  // file: two files make at least 5 entries, with file i at 2i and 2i + 1.
  ASSERT_GE(shown.size(), 2 * unreadable.size() + 1);
  for (std::size_t i = 0; i < unreadable.size(); ++i) {
    EXPECT_EQ(shown[2 * i].kind, ShownDialog::kOpen);
    ASSERT_EQ(shown[2 * i + 1].kind, ShownDialog::kMessage) << unreadable[i];
    const std::string problem = i == 0 ? "ist ein Socket, keine gewöhnliche Datei"
                                       : "kann nicht gelesen werden (Keine Berechtigung)";
    EXPECT_EQ(shown[2 * i + 1].value.toStdString(), "Datei \"" + unreadable[i] + "\": " + problem);
  }
  EXPECT_EQ(shown[2 * unreadable.size()].kind, ShownDialog::kOpen);
  EXPECT_EQ(::Setup().data.pointCount, 400);
}

TEST_F(EvaluationSetupTest, ANameTypedIntoTheSaveDialogWinsOverTheOfferedExistingFile) {
  const std::string offered = dir_.File("messdaten_2014-04-21res.txt");
  WriteBytes(offered, "vorher\r\n");
  // A bare name without a folder; it is expected to end up in the folder of the measurement file.
  answerer_->Script(ShownDialog::kSave, DialogAnswerer::ChooseFile(QStringLiteral("anders.txt")));
  ReadEvaluationInput();
  ASSERT_TRUE(Console().inputComplete);
  EXPECT_EQ(::Setup().inputs.resultFileName, dir_.File("anders.txt"));
  ::Setup().resultFile.Close();
  // The offered file must keep its old line and gain nothing, although the dialog had proposed it.
  EXPECT_EQ(ReadBytes(offered), "vorher\r\n");
  EXPECT_EQ(ReadBytes(dir_.File("anders.txt")),
            EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2.75", "j", "j", true, true));

  // A full path typed there wins as well, wherever it leads.
  std::filesystem::create_directory(dir_.File("ablage"));
  const std::string elsewhere = dir_.File("ablage/ergebnis.txt");
  answerer_->Script(ShownDialog::kSave,
                    DialogAnswerer::ChooseFile(QString::fromStdString(elsewhere)));
  ReadEvaluationInput();
  EXPECT_EQ(::Setup().inputs.resultFileName, elsewhere);
  ::Setup().resultFile.Close();
  EXPECT_EQ(ReadBytes(offered), "vorher\r\n");
  EXPECT_EQ(ReadBytes(elsewhere), EchoBlock(dir_.File("messdaten_2014-04-21.csv"), "2.75", "j", "j", true, true));
}

TEST_F(EvaluationSetupTest, AnOpenDialogLeftWithoutAnAnswerEndsTheTestWithinSecondsNamingIt) {
  // The open dialog waits in its own event loop for a file that never comes: the test ends with
  // status 1 and says which dialog waited, instead of hanging until its time limit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so the answerer with the 1 s limit does not replace
  // this test's own. The null action leaves the dialog unanswered. If the input returned after
  // all, _Exit(0) would give status 0 and fail the expected status 1.
  EXPECT_EXIT(
      {
        answerer_ = std::make_unique<DialogAnswerer>(std::chrono::seconds(1));
        answerer_->Script(ShownDialog::kOpen, nullptr);
        ReadEvaluationInput();
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "Modal dialog QFileDialog \"Öffne csv-Datei\".* waited 1 s and got no answer");
}

TEST_F(EvaluationSetupTest, DoesNothingWhileAnotherWindowIsActive) {
  QWidget other;
  other.show();
  other.activateWindow();
  // Lets the change of active window take effect before it is checked.
  QApplication::processEvents();
  // Without this precondition the input would run normally, and the failures below would say
  // nothing about the guard.
  ASSERT_NE(QApplication::activeWindow(), Grundfenster);
  ReadEvaluationInput();
  EXPECT_TRUE(answerer_->shown.empty());
  EXPECT_FALSE(Console().inputComplete);
  EXPECT_FALSE(::Setup().prepared);
}

}  // namespace
