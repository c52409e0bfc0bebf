// The echo of the inputs and the lines on how the measurement file was read.
#include "input_echo.h"

#include "measurement_reader.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "text_file.h"
#include "time_stamps.h"
#include "time_system.h"

std::vector<std::string> EchoLines(const EvaluationInputs& in) {
  std::vector<std::string> lines = {
      "Datei mit den csv-Daten: " + ShownName(in.measurementFileName),
      "Anzahl der zufälligen Variationen: " + in.variationCountText,
      "Eingabedaten:",
      "t0 = " + in.startValueTexts[kT0],
      "v  = " + in.startValueTexts[kV],
      "p  = " + in.startValueTexts[kP],
      "Rp = " + in.startValueTexts[kRp],
      "Fs = " + in.startValueTexts[kFs],
      "Fp = " + in.startValueTexts[kFp],
      "lineare Änderung außerhalb der Ekliptik = " + in.startValueTexts[kM],
      "Soll auch diese Steigung  variiert werden (j/n)? " + in.slopeAnswer,
      "zusätzliche quadratische Änderung  = " + in.startValueTexts[kA],
      "Soll  auch diese variiert werden (j/n)? " + in.quadraticAnswer,
  };
  if (in.varySlope) {
    lines.push_back("m  = " + in.startValueTexts[kM]);
    lines.push_back("Soll zusätzlich eine quadr. Änderung berücksichtigt werden (j/n)? " +
                    in.quadraticAnswer);
  }
  if (in.varySlope && in.varyQuadratic) lines.push_back("a  = " + in.startValueTexts[kA]);
  if (!in.exposureText.empty()) {
    lines.push_back("Belichtungszeit = " + in.exposureText);
    lines.push_back("Zeitpunkte je Belichtung = " + IntegerText(in.model.supersample) +
                    (in.supersampleGiven ? "" : " (Vorgabe)"));
  }
  if (!in.limbDarkeningText.empty()) lines.push_back("Randverdunkelung u1,u2 = " + in.limbDarkeningText);
  lines.push_back("");
  return lines;
}

std::vector<std::string> EchoBlock(const EvaluationInputs& inputs, const MeasurementSource& source) {
  std::vector<std::string> echo = EchoLines(inputs);
  const std::vector<std::string> sourceLines = MeasurementSourceLines(source);
  echo.insert(echo.end() - 1, sourceLines.begin(), sourceLines.end());
  return echo;
}

std::vector<std::string> NoteTexts(const MeasurementSource& source) {
  std::vector<std::string> texts;
  for (const CoreMessage& note : source.notes) texts.push_back(Text(note));
  return texts;
}

std::vector<std::string> MeasurementSourceLines(const MeasurementSource& source) {
  std::vector<std::string> lines;
  const std::string time = TimeSystemLine(source);
  if (!time.empty()) lines.push_back(time);
  for (const std::string& note : NoteTexts(source)) lines.push_back(note);
  if (source.errorsFromScatter)
    lines.push_back(source.scatterSigma > 0
                        ? "Flussfehler aus der Streuung: sigma = " + ShortNumberText(source.scatterSigma) +
                              " (rms der Residuen des direkten Fits, chi²(reduziert) = 1)"
                        : "Flussfehler aus der Streuung (rms der Residuen des direkten Fits)");
  return lines;
}

std::string TimeAxisTitle(const MeasurementSource& source) {
  if (!IsDayBased(source.timeSystem)) return "UT in h";
  return "h seit " + DayText(source);
}

std::string TimeSystemLine(const MeasurementSource& source) {
  if (source.timeSystem == TimeSystem::kHours) return "";
  if (source.timeSystem == TimeSystem::kUt)
    return source.utDateKnown ? "Zeiten der Messdatei in UT, s seit 0 h UT am " + DateText(source.utDay) +
                                    ", gerechnet in h"
                              : "Zeiten der Messdatei in UT, s seit 0 h UT des ersten Punktes, gerechnet in h";
  if (!IsDayBased(source.timeSystem))
    return "Zeiten der Messdatei in " + TimeSystemLabel(source.timeSystem) + ", gerechnet in h";
  return "Zeiten der Messdatei in " + TimeSystemLabel(source.timeSystem) + ", gerechnet in h seit " +
         DayText(source);
}
