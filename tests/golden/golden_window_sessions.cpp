// The window sessions of the golden outputs: the whole program set up in-process as main does (as
// the window tests' AppFixture), on Qt's offscreen platform, the dialogs answered as a user
// would, the campaign's random numbers from a twister of fixed seed. Each session leaves what the
// window wrote (result file, chi² log test.txt, the pictures "s" saved) and dialogs.txt (every
// dialog it showed: kind, title or prompt, offered value or message) in the folder named by
// ECLIPSEFIT_GOLDEN_OUT, for golden.py to record or compare; session_folder names the folder the
// session ran in, which golden.py replaces by a placeholder.
//
// The session runs in a fixed folder, /tmp/eclipsefit-golden-window/<session> whatever TMPDIR and
// the user, not a fresh temporary one: the window shows the absolute name of the measurement and
// result files, so the saved pictures hold the folder's name. A lock on that folder's parent
// keeps two runs (two build trees) from sharing it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app_fixture.h"
#include "language.h"
#include "message_catalogue.h"
#include "windows1252.h"
#include "qt_texts.h"

namespace {

namespace fs = std::filesystem;

const DialogAnswerer::Action kEnter = [](QWidget& d) { DialogAnswerer::PressEnter(d); };

class GoldenWindow : public testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("ECLIPSEFIT_GOLDEN_OUT");
    ASSERT_NE(out, nullptr) << "run by golden.py, which names the output folder";
    out_ = out;
    const fs::path root = "/tmp/eclipsefit-golden-window";
    fs::create_directories(root);
    lock_ = ::open((root / "lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
    folder_ = root / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
    for (const char* name : {"eclipsefit.txt", "messdaten_2014-04-21.csv"})
      fs::copy_file(fs::path(ECLIPSEFIT_DATA_DIR) / name, folder_ / name);
    // In the language ECLIPSEFIT_LANG names, as the program starts the window (German without
    // it: the recorded sessions); the English title text beside the program as installed.
    const std::optional<Language> language = LanguageOfEnvironment();
    ASSERT_TRUE(language) << "ECLIPSEFIT_LANG names no language";
    SetLanguage(*language);
    ASSERT_TRUE(InstallQtTexts());
    if (*language == Language::kEnglish)
      fs::copy_file(fs::path(ECLIPSEFIT_DATA_DIR) / "eclipsefit_en.txt", folder_ / "eclipsefit_en.txt");
    const std::string executable = (folder_ / "eclipsefit.exe").string();
    StartKernel(executable);
    StartConsole(executable);
    ::Setup() = EvaluationSetupState{};
    RunControl().aborted = RunControl().paused = RunControl().computationDone = false;
    RunControl().inputRunning = false;
    window_ = std::make_unique<TGrundfenster>();
    window_->Timer->stop();
    new TEingabeDialog(window_.get());
    StartGraphics(false, false, "Courier", 10, 0);
    Console().programBodyHook = ReadEvaluationInput;
    Console().tickHook = RunControlTick;
    window_->show();
    window_->activateWindow();
    QApplication::processEvents();
    answerer_ = std::make_unique<DialogAnswerer>();
    random_.Seed(20140421);
    ::Setup().randomOverride = &random_;
  }

  void TearDown() override {
    if (!out_.empty() && !folder_.empty() && !HasFatalFailure()) Collect();
    answerer_.reset();
    ::Setup().randomOverride = nullptr;
    ::Setup().measurementFileDialog = nullptr;  // owned by the window
    ::Setup().resultFileDialog = nullptr;
    ::Setup().resultFile.Close();
    Grundfenster = nullptr;
    EingabeDialog = nullptr;
    window_.reset();
    if (!previous_.empty()) fs::current_path(previous_);
    if (!folder_.empty()) fs::remove_all(folder_);
    if (lock_ >= 0) ::close(lock_);
    SetLanguage(Language::kGerman);
  }

  // Every file the session wrote, the dialogs it showed, and the folder's name.
  void Collect() {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name == "eclipsefit.txt" || name == "eclipsefit_en.txt" || name == "messdaten_2014-04-21.csv" ||
          inputs_.count(name) != 0)
        continue;
      fs::copy_file(entry.path(), fs::path(out_) / name, fs::copy_options::overwrite_existing);
    }
    std::string dialogs;
    const char* kinds[] = {"open", "save", "input", "message"};
    for (const ShownDialog& d : answerer_->shown)
      dialogs += std::string(kinds[d.kind]) + " | " + d.title.toStdString() + " | " + d.value.toStdString() + "\n";
    WriteBytes((fs::path(out_) / "dialogs.txt").string(), dialogs);
    WriteBytes((fs::path(out_) / "session_folder").string(), folder_.string());
  }

  // A measurement file of the session's own, beside the sample.
  std::string Input(const std::string& name) {
    fs::copy_file(fs::path(ECLIPSEFIT_GOLDEN_INPUTS) / name, folder_ / name);
    inputs_.insert(name);
    return (folder_ / name).string();
  }

  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  bool TickUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    window_->Timer->start();
    const bool reached = QTest::qWaitFor(condition, milliseconds);
    window_->Timer->stop();
    return reached;
  }
  void RunEvaluation() {
    ASSERT_TRUE(TickUntil([] { return Console().inputComplete && RunControl().computationDone &&
                                      !RunControl().aborted; }));
  }
  void SavePictureNumber(int k) {
    QTest::keyClick(window_.get(), Qt::Key_S);
    const std::string name = File(PictureFileName("eclipsefit", k));
    ASSERT_TRUE(TickUntil([&] { return FileExists(name); })) << name;
    ASSERT_TRUE(TickUntil([] { return !KeyPressed(); }));
  }
  int ResultsBlocks(const std::string& resultFile) const {
    const std::string text = FileExists(resultFile) ? ReadBytes(resultFile) : "";
    const std::string heading = Utf8ToWindows1252(Text(Say("report.file_heading")));  // in the session's language
    int n = 0;
    for (std::size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1))
      ++n;
    return n;
  }

  std::string out_;
  fs::path folder_, previous_;
  int lock_ = -1;
  std::set<std::string> inputs_;
  std::unique_ptr<TGrundfenster> window_;
  std::unique_ptr<DialogAnswerer> answerer_;
  MersenneTwisterRandom random_;
};

// The shipped sample, Enter at every dialog and prompt, then "s".
TEST_F(GoldenWindow, SampleWithEnter) {
  RunEvaluation();
  SavePictureNumber(1);
}

// Detector counts: the file chosen in the open dialog, the start values typed at the prompts.
TEST_F(GoldenWindow, Counts) {
  const std::string counts = Input("zaehlungen.csv");
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(counts)));
  const char* answers[] = {"30", "1", "2.2", "11.24", "0.72", "0.0707", "20000", "40000", "0", "j", "0", "n"};
  for (const char* answer : answers)
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(QString::fromUtf8(answer)));
  RunEvaluation();
  SavePictureNumber(1);
}

// A start without influence (p = 0, free) is refused in a message box and the input begins
// again; "0!" then holds p, and the evaluation runs.
TEST_F(GoldenWindow, RefusedStartThenHeld) {
  for (int round = 0; round < 2; ++round) {
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("40"));
    for (int i = 0; i < 3; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(round == 0 ? "0" : "0!"));
    for (int i = 0; i < 7; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
  }
  RunEvaluation();
  SavePictureNumber(1);
}

// A whole evaluation, "s", then Esc: the next evaluation with t0 typed anew (with a decimal
// comma) appends to the same result file; "s" saves the second picture.
TEST_F(GoldenWindow, EscNextEvaluation) {
  RunEvaluation();
  SavePictureNumber(1);
  answerer_->Script(ShownDialog::kInput, kEnter);
  answerer_->Script(ShownDialog::kInput, kEnter);
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("2,76"));
  const std::string result = File("messdaten_2014-04-21res.txt");
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  ASSERT_TRUE(TickUntil([&] { return ResultsBlocks(result) == 2; }));
  RunEvaluation();
  SavePictureNumber(2);
}

// Answers the window asks for again: a count of 0, then 300; a factor of 0, then -1,5 (taken by
// its magnitude, echoed as typed).
TEST_F(GoldenWindow, RefusedAnswers) {
  for (const char* answer : {"0", "300", "0", "-1,5"})
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(answer));
  RunEvaluation();
  SavePictureNumber(1);
}

// A refused measurement file (a flux beginning with a blank): its message box, the open dialog
// again, then the sample.
TEST_F(GoldenWindow, RefusedFileThenSample) {
  const std::string bad = Input("leerzeichen.csv");
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(bad)));
  answerer_->Script(ShownDialog::kOpen,
                    DialogAnswerer::ChooseFile(QString::fromStdString(File("messdaten_2014-04-21.csv"))));
  RunEvaluation();
  SavePictureNumber(1);
}

// Hours and flux with a header line, no errors: errors from the scatter of the direct fit.
TEST_F(GoldenWindow, TwoColumnsScatter) {
  const std::string file = Input("zwei_spalten.txt");
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(file)));
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("30"));
  RunEvaluation();
  SavePictureNumber(1);
}

// A campaign that fails at fit 10 (one point's error so large that its chi² overflows; the
// twister's seed 23 is one for which that happens): the failure in the result file, the chi² log
// and on the screen.
TEST_F(GoldenWindow, FailedCampaign) {
  random_.Seed(23);
  const std::string file = Input("riesig.csv");
  answerer_->Script(ShownDialog::kOpen, DialogAnswerer::ChooseFile(QString::fromStdString(file)));
  answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter("20"));
  ASSERT_TRUE(TickUntil([] { return Console().inputComplete && RunControl().computationDone; }));
  SavePictureNumber(1);
}

}  // namespace
