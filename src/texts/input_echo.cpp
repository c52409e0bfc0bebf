// The echo of the inputs and the lines on how the measurement file was read.
#include "input_echo.h"

#include "measurement_reader.h"
#include "message_catalogue.h"
#include "number_text.h"
#include "parameter_names.h"
#include "text_file.h"
#include "time_system.h"

// Turns an evaluation's inputs and the record of how its measurement file was read into lines in
// the program's language. EchoLines writes the inputs and closes with an empty string; EchoBlock
// inserts the lines of MeasurementSourceLines just before it. Those come in a fixed order: time
// system, reader's notes, errors from the scatter. Sentences are built with Say and rendered by
// Text, which throws std::logic_error when the arguments differ from the catalogue entry, so a
// changed placeholder needs a change here too.
std::vector<std::string> EchoLines(const EvaluationInputs& in) {
  // The start values stand as the prompts name them, with the names of the one table.
  auto start = [&](int j, const char* gap) {
    return Text(Say("echo.start_value", {{"name", kParameterNames[j]}, {"gap", gap}, {"value", in.startValueTexts[j]}}));
  };
  std::vector<std::string> lines = {
      Text(Say("echo.file", {{"file", ShownName(in.measurementFileName)}})),
      Text(Say("echo.count", {{"count", in.variationCountText}})),
      Text(Say("echo.inputs")),
      start(kT0, " "),
      start(kV, "  "),
      start(kP, "  "),
      start(kRp, " "),
      start(kFs, " "),
      start(kFp, " "),
      Text(Say("echo.slope", {{"value", in.startValueTexts[kM]}})),
      Text(Say("echo.vary_slope", {{"answer", in.slopeAnswer}})),
      Text(Say("echo.quadratic", {{"value", in.startValueTexts[kA]}})),
      Text(Say("echo.vary_quadratic", {{"answer", in.quadraticAnswer}})),
  };
  // With a varied slope its start value stands a second time, now under its parameter name,
  // followed by the question about the quadratic term; that term's own start line follows only if
  // both are varied.
  if (in.varySlope) {
    lines.push_back(start(kM, "  "));
    lines.push_back(Text(Say("echo.quadratic_too", {{"answer", in.quadraticAnswer}})));
  }
  if (in.varySlope && in.varyQuadratic) lines.push_back(start(kA, "  "));
  if (!in.exposureText.empty()) {
    lines.push_back(Text(Say("echo.exposure", {{"value", in.exposureText}})));
    // The count is echoed only beside an exposure time; the wording tells a given count from the
    // default one.
    const std::string count = IntegerText(in.model.supersample);
    lines.push_back(in.supersampleGiven ? Text(Say("echo.supersample", {{"count", count}}))
                                        : Text(Say("echo.supersample_default", {{"count", count}})));
  }
  if (!in.limbDarkeningText.empty())
    lines.push_back(Text(Say("echo.limb_darkening", {{"value", in.limbDarkeningText}})));
  lines.push_back("");
  return lines;
}

std::vector<std::string> EchoBlock(const EvaluationInputs& inputs, const MeasurementSource& source) {
  std::vector<std::string> echo = EchoLines(inputs);
  const std::vector<std::string> sourceLines = MeasurementSourceLines(source);
  // EchoLines ends in one empty line, so echo is not empty and end() - 1 is valid.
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
  if (source.errorsFromScatter) {
    // A sigma of zero or NaN fails this test and gets the sentence without a number.
    lines.push_back(source.scatterSigma > 0
                        ? Text(Say("echo.scatter_sigma", {{"sigma", ShortNumberText(source.scatterSigma)}}))
                        : Text(Say("echo.scatter")));
  }
  return lines;
}

std::string TimeAxisTitle(const MeasurementSource& source) {
  if (!IsDayBased(source.timeSystem)) return Text(Say("axis.time_hours"));
  return Text(Say("axis.time_since", {{"day", DayText(source)}}));
}

std::string TimeSystemLine(const MeasurementSource& source) {
  // The empty string makes MeasurementSourceLines leave the line out for hours.
  if (source.timeSystem == TimeSystem::kHours) return "";
  if (!IsDayBased(source.timeSystem))
    return Text(Say("report.time_system", {{"system", TimeSystemLabel(source.timeSystem)}}));
  return Text(Say("report.time_system_since", {{"system", TimeSystemLabel(source.timeSystem)}, {"day", DayText(source)}}));
}
