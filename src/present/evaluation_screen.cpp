// The screen of a finished evaluation: report lines, continue line, plot.
#include "evaluation_screen.h"

#include "kern_graf.h"
#include "message_catalogue.h"
#include "result_plot.h"
#include "report_layout.h"
#include "results_report.h"

// Shows a finished evaluation: the screen is cleared, the report is drawn and saved to the result
// file, and the plot follows.
std::string ContinueLine() { return Text(Say("screen.continue")); }

void SelectReportFont() { SelectFont("Courier", 12, 0); }

void ReportResults(const EvaluationInputs& inputs, const DataSet& data,
                   const CampaignResults& results, TextFileWriter& resultFile,
                   const DirectFitResult* direct, const std::vector<std::string>& extra) {
  // Both texts are composed before anything is drawn or written, so an exception here leaves no
  // half report.
  std::vector<std::string> screen = ReportScreenLines(inputs, data, results, direct);
  std::vector<std::string> block = ReportFileLines(inputs, data, results, direct);
  screen.insert(screen.end(), extra.begin(), extra.end());
  // A block "a", "" with extra "x" becomes "a", "x", "". The empty() test comes first because
  // back() needs an element.
  block.insert(!block.empty() && block.back().empty() ? block.end() - 1 : block.end(), extra.begin(), extra.end());
  MoveTextCursor(0, 2 * Kern().lineHeight);
  for (const std::string& line : screen) WriteLine(line);
  resultFile.WriteLines(block);  // one block: whole or not at all
  resultFile.Close();
  OutTextAt(0, MaxY() - 5, ContinueLine(), Colours().LightRed);
}

void PresentEvaluation(const EvaluationInputs& inputs, const DataSet& data,
                       const CampaignResults& results, TextFileWriter& resultFile,
                       const DirectFitResult* direct, const std::vector<std::string>& extra) {
  ClearScreen();
  ReportResults(inputs, data, results, resultFile, direct, extra);
  // Plotted after the result file is closed, so an exception here comes too late to stop the
  // report being written.
  PlotResults(data, inputs.startParameters, results.parameterMeans, inputs.model);
}
