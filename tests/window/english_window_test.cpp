// The window in English, driven through the real dialogs: the file dialogs' titles and filters,
// every prompt, the answers' defaults y and the echo block; y/Y is yes, j is not.
#include <filesystem>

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
