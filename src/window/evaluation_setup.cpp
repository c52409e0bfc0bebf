// Evaluation setup: title screen, file dialogs, prompts, and the start of an evaluation.
#include "evaluation_setup.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <sys/stat.h>

#include <chrono>

#include "eingabe.h"
#include "evaluation_core.h"
#include "evaluation_screen.h"
#include "fenster_graf.h"
#include "kern_graf.h"
#include "input_echo.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "title_screen.h"

namespace {

// Shows a modal file dialog; cancelling it ends the program. Returns the chosen path.
std::string ChooseFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) Halt();
  ReactivateConsoleWindow();
  // The dialog reports the file still selected in its list before the name in its file name box,
  // and a name typed there leaves the offered file selected unless the box had the focus. The
  // name box holds what the user typed or picked last, so it wins.
  const auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (nameBox != nullptr && !nameBox->text().trimmed().isEmpty()) {
    QString typed = nameBox->text();
    if (typed.startsWith(QStringLiteral("~/"))) typed = QDir::homePath() + typed.mid(1);
    return QDir::cleanPath(dialog.directory().absoluteFilePath(typed)).toStdString();
  }
  return dialog.selectedFiles().front().toStdString();
}

bool NameExists(const std::string& name) {
  struct stat info {};
  return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

void ChooseMeasurementFile() {
  EvaluationSetupState& s = Setup();
  std::string& name = s.inputs.measurementFileName;
  do {
    s.measurementFileDialog->selectFile(QString::fromStdString(name));
    name = ChooseFile(*s.measurementFileDialog);
    // Anything that exists under the name goes to the reader, which explains what is wrong with
    // a directory, a FIFO or an unreadable file; only a vanished name is asked for again silently.
  } while (!NameExists(name) || !MeasurementFileAcceptable(name));
}

void ChooseResultFile() {
  EvaluationSetupState& s = Setup();
  const std::string& name = s.inputs.measurementFileName;
  s.dataDirectory = name.substr(0, name.rfind('/') + 1);
  s.resultFileDialog->setDirectory(QString::fromStdString(s.dataDirectory));
  s.resultFileDialog->selectFile(QString::fromStdString(ProposedResultFileName(name)));
  s.inputs.resultFileName = ChooseFile(*s.resultFileDialog);
}

// A start value as PromptReal takes it, or with a trailing "!", which holds the parameter at it.
void PromptStartValue(const char* prompt, int index) {
  EvaluationInputs& in = Setup().inputs;
  for (;;) {
    ReadLine(prompt, in.startValueTexts[index]);
    bool held = false;
    if (ParseStartValue(in.startValueTexts[index], in.startValues[index], held) == 0) {
      in.held[index] = held;
      return;
    }
    RingBell();
  }
}

void PromptSettings() {
  EvaluationInputs& in = Setup().inputs;
  // A count below 1 is asked for again like an unconvertible answer.
  for (;;) {
    PromptInteger("Anzahl der zufälligen Variationen: ", in.variationCountText, in.variationCount);
    if (in.variationCount >= 1) break;
    RingBell();
  }
  in.variationCount = CappedVariationCount(in.variationCount);
  // A factor of 0 would leave no usable flux error: asked for again as well. A negative one counts
  // by its magnitude, as negative errors do (see the reader).
  for (;;) {
    PromptReal("Vergrößerung der Fehler um den Faktor", in.errorMagnificationText,
               in.errorMagnificationFactor);
    if (in.errorMagnificationFactor != 0) break;
    RingBell();
  }
  const char* prompts[] = {nullptr, "t0 = ", "v  = ", "p  = ", "Rp = ", "Fs = ", "Fp = ",
                           "lineare Änderung außerhalb der Ecliptik = "};
  for (int i = kT0; i <= kM; ++i) PromptStartValue(prompts[i], i);
  ReadAnswer("Soll auch diese Steigung  variiert werden (j/n)? ", in.slopeAnswer);
  in.varySlope = YesAnswer(in.slopeAnswer);
  PromptStartValue("zusätzliche quadratische Änderung  = ", kA);
  ReadAnswer("Soll  auch diese variiert werden (j/n)? ", in.quadraticAnswer);
  in.varyQuadratic = YesAnswer(in.quadraticAnswer);
}

}  // namespace

EvaluationSetupState& Setup() {
  static EvaluationSetupState state;
  return state;
}

std::string PictureFileName(const std::string& baseName, std::int32_t counter) {
  std::string digits = std::to_string(counter);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return baseName + digits + ".gif";
}

std::string NextPictureFileName() {
  EvaluationSetupState& s = Setup();
  ++s.pictureCounter;
  return PictureFileName(s.pictureBaseName, s.pictureCounter);
}

bool MeasurementFileAcceptable(const std::string& fileName) {
  DataSet scratch;
  try {
    ReadMeasurements(fileName, 1, scratch);
    if (scratch.pointCount == 0) throw MeasurementFileError(fileName, 0, Say("file.no_points"));
    return true;
  } catch (const MeasurementFileError& error) {
    ShowErrorBox(ErrorText(error));
    return false;
  }
}

void ReadEvaluationInput() {
  // Ticks keep arriving while this procedure's own dialogs are open; the window is then not active
  // (and run control does not call it again while it runs).
  if (QApplication::activeWindow() != Grundfenster) return;
  EvaluationSetupState& s = Setup();
  if (!s.prepared) PrepareFirstEvaluation();
  ClearScreen();
  ShowTitleScreen(s.programDirectory + Kern().programName + ".txt", "Courier", kVersionText,
                  Colours().Black);
  for (;;) {
    ChooseMeasurementFile();
    ChooseResultFile();
    PromptSettings();
    try {
      StartEvaluation();
      break;
    } catch (const MeasurementFileError& error) {
      // The file changed since it was chosen, or the error factor made its errors unusable.
      ShowErrorBox(ErrorText(error));
    } catch (const StartValueError& error) {
      // A free parameter that no fit could move: nothing has been written.
      ShowErrorBox(Text(error.Message()));
    } catch (const OutputFileError& error) {
      // Said by the window's handler of the input, in the program's words.
      throw std::runtime_error(Text(error.Message()));
    }
  }
  MarkInputComplete();
}

void PrepareFirstEvaluation() {
  EvaluationSetupState& s = Setup();
  const std::string& path = Console().executablePath;
  s.programDirectory = path.substr(0, path.rfind('/') + 1);
  const std::string fileName = path.substr(path.rfind('/') + 1);
  s.pictureBaseName = fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0);
  UseImageSurface();
  InitPalette();
  s.prepared = true;
  s.pictureCounter = 0;
  s.inputs = EvaluationInputs{};

  delete s.measurementFileDialog;
  s.measurementFileDialog = new QFileDialog(Grundfenster, QStringLiteral("Öffne csv-Datei"),
                                            QString::fromStdString(s.programDirectory),
                                            QStringLiteral("*.csv"));
  // Besides the program's own ".csv" files: columns from other programs and FITS light curves.
  s.measurementFileDialog->setNameFilters(
      {QStringLiteral("*.csv"),
       QStringLiteral("Messreihen (*.csv *.txt *.dat *.tsv *.fits *.fits.gz *.fit *.fts)"),
       QStringLiteral("Alle Dateien (*)")});
  s.measurementFileDialog->setOption(QFileDialog::DontUseNativeDialog);
  s.measurementFileDialog->setAcceptMode(QFileDialog::AcceptOpen);
  s.measurementFileDialog->setFileMode(QFileDialog::ExistingFile);
  s.measurementFileDialog->selectFile(QString::fromStdString(s.inputs.measurementFileName));

  delete s.resultFileDialog;
  s.resultFileDialog = new QFileDialog(Grundfenster, QStringLiteral("Name der Ergebnisdatei"),
                                       QString(), QStringLiteral("*.txt"));
  s.resultFileDialog->setOption(QFileDialog::DontUseNativeDialog);
  // The result file is appended to, so choosing an existing one needs no confirmation.
  s.resultFileDialog->setOption(QFileDialog::DontConfirmOverwrite);
  s.resultFileDialog->setAcceptMode(QFileDialog::AcceptSave);
  s.resultFileDialog->setFileMode(QFileDialog::AnyFile);
  s.resultFileDialog->selectFile(QString::fromStdString(s.inputs.measurementFileName));
}

void StartEvaluation() {
  EvaluationSetupState& s = Setup();
  BeginEvaluation(s.inputs, s.data, s.chi2LogFileName, s.resultFile);
  s.resultFile.WriteLines(EchoBlock(s.inputs, s.data.source));
  SelectReportFont();
  s.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  s.random.Seed(s.seed);
  ++s.evaluationsStarted;
}

