// The window in English, driven through the real dialogs: the file dialogs' titles and filters,
// every prompt, the answers' defaults y and the echo block; y/Y is yes, j is not.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "german_words.h"
#include "language.h"
#include "qt_texts.h"
#include "windows1252.h"

namespace {

class EnglishWindowTest : public AppFixture {
 protected:
  void SetUp() override {
    SetLanguage(Language::kEnglish);
    AppFixture::SetUp();
    std::filesystem::copy_file(std::filesystem::path(ECLIPSEFIT_DATA_DIR) / "eclipsefit_en.txt",
                               dir_.File("eclipsefit_en.txt"));
  }
  void TearDown() override {
    AppFixture::TearDown();
    SetLanguage(Language::kGerman);
  }
};

const DialogAnswerer::Action kEnter = [](QWidget& d) { DialogAnswerer::PressEnter(d); };

TEST_F(EnglishWindowTest, DialogsPromptsDefaultsAndEchoAreEnglish) {
  const std::string resultFile = dir_.File("messdaten_2014-04-21res.txt");
  ReadEvaluationInput();
  ASSERT_TRUE(Console().inputComplete);
  const std::vector<ShownDialog>& shown = answerer_->shown;
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Open csv file");
  EXPECT_EQ(shown[1].title, "Name of the result file");
  std::vector<QString> prompts;
  for (const ShownDialog& d : shown)
    if (d.kind == ShownDialog::kInput) prompts.push_back(d.title);
  const std::vector<QString> expectedPrompts = {
      "Number of random variations: ", "Magnification of the errors by the factor", "t0 = ", "v  = ", "p  = ",
      "Rp = ", "Fs = ", "Fp = ", "linear change outside the eclipse = ", "Should this slope be varied too (y/n)? ",
      "additional quadratic change = ", "Should this be varied too (y/n)? "};
  EXPECT_EQ(prompts, expectedPrompts);
  const std::vector<QString> expectedDefaults = {"100", "1", "2.75", "11.24", "0.72", "0.0707",
                                                 "0.0", "0.3926", "0.025", "y", "0", "y"};
  EXPECT_EQ(InputDefaults(), expectedDefaults);
  EXPECT_TRUE(::Setup().inputs.varySlope);
  EXPECT_TRUE(::Setup().inputs.varyQuadratic);
  ::Setup().resultFile.Close();
  const std::string echo = Windows1252ToUtf8(ReadBytes(resultFile));
  EXPECT_NE(echo.find("Should this slope be varied too (y/n)? y\r\n"), std::string::npos) << echo;
  EXPECT_NE(echo.find("Should a quadratic change be taken into account too (y/n)? y\r\n"), std::string::npos);
  const std::vector<std::string> german = GermanWordsIn(echo);
  EXPECT_TRUE(german.empty()) << german.front() << "\n" << echo;
  std::vector<std::string> texts;
  for (const ShownDialog& d : shown) texts.push_back(d.title.toStdString());
  for (const std::string& text : texts) EXPECT_TRUE(GermanWordsIn(text).empty()) << text;
}

TEST_F(EnglishWindowTest, YAndUpperYAreYesAndTheGermanJIsNot) {
  const struct {
    const char* answer;
    bool yes;
  } cases[] = {{"y", true}, {"Y", true}, {"j", false}, {"n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    for (int i = 0; i < 9; ++i) answerer_->Script(ShownDialog::kInput, kEnter);
    answerer_->Script(ShownDialog::kInput, DialogAnswerer::TypeAndEnter(c.answer));
    ReadEvaluationInput();
    ASSERT_TRUE(Console().inputComplete);
    EXPECT_EQ(::Setup().inputs.varySlope, c.yes);
    ::Setup().resultFile.Close();
  }
}

// Every text a dialog shows (its title, labels, buttons, a message box's text), collected
// before the answer, without the mnemonics' "&".
std::vector<std::string> VisibleTexts(QWidget& dialog) {
  std::vector<QString> texts = {dialog.windowTitle()};
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible()) texts.push_back(label->text());
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (button->isVisible()) texts.push_back(button->text());
  std::vector<std::string> shown;
  for (QString& t : texts) shown.push_back(t.remove(QLatin1Char('&')).toStdString());
  return shown;
}

// A whole window session with a refused file on the way (its message box, the open dialog
// again, the save dialog, every prompt), each dialog's visible texts collected.
std::vector<std::string> SessionTexts(DialogAnswerer& answerer, const std::string& folder,
                                      const std::function<void()>& run) {
  std::vector<std::string> texts;
  auto collect = [&texts](DialogAnswerer::Action answer) -> DialogAnswerer::Action {
    return [&texts, answer](QWidget& d) {
      for (std::string& t : VisibleTexts(d)) texts.push_back(std::move(t));
      answer(d);
    };
  };
  const DialogAnswerer::Action accept = [](QWidget& d) { static_cast<QMessageBox&>(d).accept(); };
  answerer.Script(ShownDialog::kOpen, collect(DialogAnswerer::ChooseFile(QString::fromStdString(folder + "/broken.csv"))));
  answerer.Script(ShownDialog::kMessage, collect(accept));
  answerer.Script(ShownDialog::kOpen,
                  collect(DialogAnswerer::ChooseFile(QString::fromStdString(folder + "/messdaten_2014-04-21.csv"))));
  answerer.Script(ShownDialog::kSave, collect(kEnter));
  for (int i = 0; i < 12; ++i) answerer.Script(ShownDialog::kInput, collect(kEnter));
  run();
  return texts;
}

TEST_F(EnglishWindowTest, EveryTextOfTheFileDialogsMessageBoxAndPromptsIsEnglish) {
  ASSERT_TRUE(InstallQtTexts());
  WriteBytes(dir_.File("broken.csv"), "1.0;0.5;0.01\r\n2.0;abc;0.01\r\n");
  const std::vector<std::string> texts = SessionTexts(*answerer_, dir_.path(), [] { ReadEvaluationInput(); });
  ASSERT_TRUE(Console().inputComplete);
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  // Qt's own buttons and labels of its file dialog, the program's message and prompts.
  for (const char* english : {"Look in:", "File name:", "Cancel", "Open", "Save", "line 2: flux is not a number"})
    EXPECT_NE(all.find(english), std::string::npos) << english << "\n" << all;
  const std::vector<std::string> german = GermanWordsIn(all);
  EXPECT_TRUE(german.empty()) << german.front() << "\n" << all;
}

}  // namespace

namespace {

// The same session in German: Qt's own texts of the file dialogs from Qt's German translations,
// none of Qt's English ones left.
class GermanWindowTest : public AppFixture {
 protected:
  void SetUp() override {
    SetLanguage(Language::kGerman);
    ASSERT_TRUE(InstallQtTexts()) << "Qt's German translations (qt6-translations-l10n) are missing";
    AppFixture::SetUp();
  }
  void TearDown() override {
    AppFixture::TearDown();
    SetLanguage(Language::kEnglish);
    InstallQtTexts();  // Qt's English again for the tests after this one
    SetLanguage(Language::kGerman);
  }
};

TEST_F(GermanWindowTest, TheFileDialogsAndTheMessageBoxAreGerman) {
  WriteBytes(dir_.File("broken.csv"), "1.0;0.5;0.01\r\n2.0;abc;0.01\r\n");
  const std::vector<std::string> texts = SessionTexts(*answerer_, dir_.path(), [] { ReadEvaluationInput(); });
  ASSERT_TRUE(Console().inputComplete);
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  for (const char* german : {"Suchen in:", "Dateiname:", "Abbrechen", "Zeile 2: Fluss ist keine Zahl"})
    EXPECT_NE(all.find(german), std::string::npos) << german << "\n" << all;
  for (const std::string& t : texts)
    for (const char* english : {"Look in:", "File name:", "Files of type:", "Cancel"})
      EXPECT_NE(t, english) << all;
}

}  // namespace

namespace {

// Qt's own texts: German with Qt's German translations for German, Qt's English for English.
TEST(QtTexts, QtsOwnDialogTextsAreGermanForGermanAndEnglishOtherwise) {
  const char* source = "Look in:";
  SetLanguage(Language::kEnglish);
  EXPECT_TRUE(InstallQtTexts());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", source), QString::fromLatin1(source));
  SetLanguage(Language::kGerman);
  ASSERT_TRUE(InstallQtTexts()) << "Qt's German translations (qt6-translations-l10n) are missing";
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", source), QStringLiteral("Suchen in:"));
}

}  // namespace

namespace {

// The shipped title text in English: the German one's layout (title, subtitle, "---", paragraphs;
// Windows-1252 with CR LF, as many lines) without a German word.
TEST(EnglishTitleText, HasTheGermanOnesLayoutAndNoGermanWord) {
  const std::string german = ReadBytes(std::string(ECLIPSEFIT_DATA_DIR) + "/eclipsefit.txt");
  const std::string english = ReadBytes(std::string(ECLIPSEFIT_DATA_DIR) + "/eclipsefit_en.txt");
  auto lines = [](const std::string& text) {
    std::vector<std::string> result;
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t end = text.find("\r\n", from);
      EXPECT_NE(end, std::string::npos) << "a line without CR LF";
      if (end == std::string::npos) break;
      result.push_back(text.substr(from, end - from));
      from = end + 2;
    }
    return result;
  };
  const std::vector<std::string> g = lines(german), e = lines(english);
  ASSERT_EQ(e.size(), g.size());
  for (std::size_t k = 0; k < g.size(); ++k) EXPECT_EQ(e[k].empty(), g[k].empty()) << "line " << k + 1;
  EXPECT_EQ(e[0], g[0]);
  EXPECT_EQ(e[2], "---");
  const std::vector<std::string> words = GermanWordsIn(Windows1252ToUtf8(english));
  EXPECT_TRUE(words.empty()) << words.front();
}

}  // namespace
