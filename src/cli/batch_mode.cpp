// The command-line front end's run: the offscreen screen, one evaluation per file through the
// evaluation core, the outputs of each, the exit status.
#include "batch_mode.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <system_error>

#include "fenster_graf.h"
#include "figure_files.h"
#include "kern_graf.h"
#include "input_echo.h"
#include "measurement_reader.h"
#include "message_catalogue.h"
#include "process_guard.h"
#include "coverage_audit.h"
#include "evaluation.h"
#include "evaluation_screen.h"
#include "epoch_runs.h"
#include "event_kinds.h"
#include "posterior_options.h"
#include "report_layout.h"
#include "system_error_text.h"
#include "results_export.h"
#include "results_report.h"
#include "text_file.h"

namespace {

// Progress on standard error when it is a terminal.
class TerminalProgress {
 public:
  // The terminal test is made once, on construction. With standard error redirected to a file or
  // pipe, nothing of this class is written, so a log gets no carriage returns.
  TerminalProgress() : shown_(isatty(STDERR_FILENO) == 1) {}
  // The returned function captures this, so the object must outlive the evaluation that calls it;
  // RunEvaluations declares it ahead of its try block for that reason. Off a terminal the result
  // is an empty function, which EvaluateFile passes on as the campaign's progress.
  std::function<void(std::int32_t, std::int32_t)> Callback() {
    if (!shown_) return nullptr;
    return [this](std::int32_t done, std::int32_t count) {
      const std::string text = ProgressLine(done, count);
      // The widest line so far is kept because a shorter one may follow it, and Clear has to blank
      // the longest.
      width_ = std::max(width_, text.size());
      std::fprintf(stderr, "\r%s", text.c_str());
      std::fflush(stderr);
    };
  }
  // Overwrites the line with width_ spaces and returns the cursor to its start, so that a message
  // or report begins on an empty line. A second call without progress in between does nothing,
  // since the width is back at 0.
  void Clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  bool shown_;
  std::size_t width_ = 0;
};

// Qt gives up (its platform plugin cannot be loaded) when it cannot open the few files it needs
// at once; it has closed them again when it says so. When a handful of files cannot be open
// together, that is said as what it is, with the limit, in place of Qt's advice to reinstall.
void ExitWhenNoFileCanBeOpened() {
  constexpr int kFilesTried = 8;
  int fds[kFilesTried];
  int opened = 0, error = 0;
  for (; opened < kFilesTried; ++opened) {
    fds[opened] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fds[opened] < 0) {
      error = errno;
      break;
    }
  }
  for (int k = 0; k < opened; ++k) ::close(fds[k]);
  if (error != EMFILE && error != ENFILE) return;
  rlimit limit{};
  std::string allowed;
  if (error == EMFILE && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    allowed = std::to_string(limit.rlim_cur);
  const std::string text = allowed.empty()
                               ? Text(Say("cli.graphics_cannot_start", {{"error", SystemErrorText(error)}}))
                               : Text(Say("cli.graphics_cannot_start_limit",
                                          {{"error", SystemErrorText(error)}, {"limit", allowed}}));
  std::fprintf(stderr, "eclipsefit: %s\n", text.c_str());
  std::_Exit(kExitTrouble);
}

}  // namespace

void PrepareOffscreenScreen(int width, int height) {
  const std::string executablePath = ProgramExecutablePath();
  StartKernel(executablePath);
  StartConsole(executablePath);
  AttachWindowCanvas(width, height, width, height);
  StartGraphics(false, false, "Courier", 10, 0);
  UseImageSurface();
  InitPalette();
}

FileEvaluation EvaluateFile(const BatchOptions& o, std::size_t i, std::uint64_t seed, DataSet& data,
                            CampaignResults& results,
                            const std::function<void(std::int32_t, std::int32_t)>& progress,
                            const EpochContext* epoch) {
  BatchOutputs out = OutputsOf(o, i);
  if (epoch) {
    for (std::string* name : {&out.picture, &out.figure, &out.corner, &out.samples})
      *name = EpochOutputName(*name, epoch->epochName);
  }
  // The kind's inputs for this file's measurements (the start values found from them); the file is
  // read again by BeginEvaluation.
  EvaluationInputs given = o.inputs;
  given.measurementFileName = o.files[i];
  FileStarts starts;
  {
    auto scratch = std::make_unique<DataSet>();
    ReadMeasurements(o.files[i], o.inputs.errorMagnificationFactor, *scratch, o.inputs.read);
    starts = StartsForFile(given, o.kind, *scratch);
  }
  EvaluationInputs begun = starts.inputs;
  begun.resultFileName = out.result;
  if (const std::optional<CoreMessage> found = FoundStartsNote(starts)) begun.echoNotes.push_back(*found);
  TextFileWriter resultFile;
  BeginEvaluation(begun, data, kChi2LogFileName, resultFile);
  if (epoch) resultFile.WriteLine(epoch->heading);
  resultFile.WriteLines(EchoBlock(begun, data.source));
  SelectReportFont();
  EvaluationHooks hooks;
  if (progress) {
    hooks.progress = [&progress](std::int32_t done, std::int32_t count) {
      progress(done, count);
      return HookAnswer::kGoOn;
    };
  }
  FileEvaluation done;
  EvaluationResult result;
  EvaluationInputs inputs;
  std::vector<std::string> kindLines;
  try {
    MethodSettings method = o.method;
    method.posterior.priors = PriorsInHours(o.priors, data.source);
    const EvaluationRequest request = RequestOf(begun, data, method, seed, o.threads);
    result = Evaluate(request, hooks);
    AuditEvaluation(request, result);
    // The options' checks are the request's, so a refusal here is not expected; should one come,
    // it is said like any trouble with a file.
    if (result.outcome == EvaluationOutcome::kRefused) {
      std::string text;
      for (const CoreMessage& refusal : result.refusals) text += (text.empty() ? "" : " ") + Text(refusal);
      throw std::runtime_error(text);
    }
    for (const EvaluationLine& line : result.lines) {
      done.messages.push_back(Text(line.message));
      if (line.destination == MessageDestination::kConsoleAndResultFile) resultFile.WriteLine(done.messages.back());
    }
    // A fit that failed from a given t0 away from the event the search found says where it is.
    if (!result.Usable() || !result.direct.Ok()) {
      const std::string elsewhere = EventElsewhereLine(starts, data.source);
      if (!elsewhere.empty()) {
        done.messages.push_back(elsewhere);
        resultFile.WriteLine(elsewhere);
      }
    }
    if (result.chi2Logged) ReplaceFileContents(kChi2LogFileName, Chi2LogContents(result.campaign->chi2, Text(Say("log.chi2_not_finite"))));
    results = *result.campaign;
    KindDurations(o.kind, results);
    TakeResult(result, data);
    inputs = InputsAsRun(begun, result);
    // The report's hint on weakly determined parameters comes with the direct fit.
    // The kind's lines end the report on the screen and in the result file's block.
    kindLines = KindReportLines(o.kind, inputs, data, results);
    PresentEvaluation(inputs, data, results, resultFile, &result.direct, kindLines);
  } catch (...) {
    // An evaluation that cannot finish (no memory, say) takes its echo block back.
    resultFile.CutBackToOpened();
    throw;
  }
  const DirectFitResult& direct = result.direct;
  // The result file holds the results now: an output after it that fails is reported beside
  // them, and the others are still written.
  auto write = [&done](const std::string& fileName, const std::function<void()>& save) {
    try {
      save();
    } catch (const std::bad_alloc&) {
      done.outputProblems.push_back(Text(Say("cli.no_memory_to_write", {{"file", Quoted(fileName)}})));
    } catch (const std::exception& error) {
      done.outputProblems.push_back(error.what());
    }
  };
  if (!out.picture.empty()) write(out.picture, [&] { SavePicture(out.picture); });
  if (!out.fits.empty() && epoch && epoch->fits) {
    // Every epoch's fits in one file: the header once, each row with its epoch in front.
    const std::string csv = FitsCsv(results, data.source);
    std::size_t from = 0;
    for (std::size_t end = csv.find('\n'); end != std::string::npos; end = csv.find('\n', from)) {
      if (from == 0) {
        if (epoch->fits->empty()) *epoch->fits = "epoch,kind," + csv.substr(0, end + 1);
      } else {
        *epoch->fits += epoch->fitsPrefix + csv.substr(from, end + 1 - from);
      }
      from = end + 1;
    }
    write(out.fits, [&] { ReplaceFileContents(out.fits, *epoch->fits); });
  } else if (!out.fits.empty()) {
    write(out.fits, [&] { ReplaceFileContents(out.fits, FitsCsv(results, data.source)); });
  }
  if (!out.figure.empty())
    write(out.figure, [&] {
      LightCurveFigureInputs figure;
      figure.fileName = inputs.measurementFileName;
      figure.model = inputs.model;
      figure.optimised = results.parameterMeans;
      figure.withStart = o.figureStart;
      figure.start = inputs.startParameters;
      figure.t0Spread = results.parameterSpreads[kT0];
      const KindFigureTexts kindTexts = KindFigure(o.kind, inputs, data, results);
      figure.title = kindTexts.title;
      figure.subtitle = kindTexts.subtitle;
      figure.contactsFromGeometry = o.kind.kind != EventKind::kEclipse;
      figure.axisInFileUnit = o.kind.kind != EventKind::kEclipse;
      figure.axisTitle = kindTexts.axisTitle;
      SaveFigure(out.figure, LightCurveFigureBytes(ComposeLightCurveFigure(data, figure), out.figure));
    });
  if (!out.samples.empty())
    write(out.samples, [&] { ReplaceFileContents(out.samples, SamplesCsv(results.noise.posterior, data.source)); });
  if (!out.corner.empty())
    write(out.corner, [&] {
      // A kind's corner in the file's units, like its light-curve figure; the eclipse's in hours.
      SaveFigure(out.corner,
                 CornerFigureBytes(ComposeCornerFigure(inputs, results, inputs.measurementFileName, 1200, 1200,
                                                       o.kind.kind != EventKind::kEclipse ? &data.source : nullptr),
                                   out.corner));
    });

  if (o.json) {
    const std::optional<CoreMessage> reason = DirectFitReason(direct.outcome);
    done.standardOutput =
        EvaluationJson(inputs, seed, data, results, done.messages, direct, reason ? Text(*reason) : "");
    // The kind's member goes in before the object's closing brace (only when a kind or start values
    // other than the built-in ones were asked for, so that the JSON of today's runs stays as it was).
    if (o.kind.kind != EventKind::kEclipse || !o.kind.builtinStarts)
      InsertJsonMember(done.standardOutput, KindJson(o.kind, starts, inputs, data, results));
    done.standardOutput += "\n";
  } else {
    if (epoch) done.standardOutput += epoch->heading + "\n";
    for (const std::string& line : done.messages) done.standardOutput += line + "\n";
    for (const std::string& line : ReportScreenLines(inputs, data, results, &direct))
      done.standardOutput += line + "\n";
    for (const std::string& line : kindLines) done.standardOutput += line + "\n";
  }
  done.completed = result.Usable();
  if (epoch && epoch->finish) epoch->finish(done, data, results);
  return done;
}

// ---------------------------------------------------------------- running

void EvaluateAndReport(const BatchOptions& o, std::size_t i, std::uint64_t seed, DataSet& data,
                       CampaignResults& results, bool& first, int& status, const EpochContext* epoch) {
  TerminalProgress progress;
  try {
    FileEvaluation done = EvaluateFile(o, i, seed, data, results, progress.Callback(), epoch);
    progress.Clear();
    if (o.json)
      for (const std::string& line : done.messages) std::fprintf(stderr, "%s\n", line.c_str());
    // Reports of several files stand apart by an empty line; each goes out in one piece.
    const std::string outputProblem =
        WriteStandardOutput((o.json || first ? "" : "\n") + done.standardOutput);
    if (!outputProblem.empty()) {
      std::fprintf(stderr, "eclipsefit: %s\n", outputProblem.c_str());
      status = kExitTrouble;
    }
    for (const std::string& problem : done.outputProblems) {
      std::fprintf(stderr, "eclipsefit: %s\n", problem.c_str());
      status = kExitTrouble;
    }
    first = false;
    if (!done.completed && status == kExitCompleted) status = kExitCampaignFailed;
  } catch (const std::bad_alloc&) {
    progress.Clear();
    std::fprintf(stderr, "eclipsefit: %s\n",
                 Text(Say("cli.no_memory_to_evaluate", {{"file", Quoted(o.files[i])}})).c_str());
    status = kExitTrouble;
  } catch (const std::system_error& error) {
    progress.Clear();
    // A thread the system would not start (the campaign makes do with fewer, down to none).
    if (error.code() == std::errc::resource_unavailable_try_again)
      std::fprintf(stderr, "eclipsefit: %s\n",
                   Text(Say("cli.no_thread", {{"file", Quoted(o.files[i])}, {"error", SystemErrorText(EAGAIN)}})).c_str());
    else
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
    status = kExitTrouble;
  } catch (const MeasurementFileError& error) {
    progress.Clear();
    std::fprintf(stderr, "eclipsefit: %s\n", ErrorText(error).c_str());
    status = kExitTrouble;
  } catch (const OutputFileError& error) {
    progress.Clear();
    std::fprintf(stderr, "eclipsefit: %s\n", Text(error.Message()).c_str());
    status = kExitTrouble;
  } catch (const StartValueError& error) {
    // An epoch whose window shows no event to start from: named and left out.
    progress.Clear();
    std::fprintf(stderr, "eclipsefit: %s\n", Text(error.Message()).c_str());
    if (status == kExitCompleted) status = kExitCampaignFailed;
  } catch (const std::exception& error) {
    progress.Clear();
    std::fprintf(stderr, "eclipsefit: %s\n", error.what());
    status = kExitTrouble;
  }
}


namespace {

int RunEvaluations(const BatchOptions& o) {
  int status = kExitCompleted;
  // Refused measurement files are reported at once and start no evaluation.
  std::vector<std::size_t> accepted;
  std::map<std::size_t, FilePoints> points;  // an epoch series' points of each accepted file
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    try {
      auto scratch = std::make_unique<DataSet>();
      ReadMeasurements(o.files[i], o.inputs.errorMagnificationFactor, *scratch, o.inputs.read);
      EvaluationInputs inputs = o.inputs;
      inputs.measurementFileName = o.files[i];
      // An epoch series finds each epoch's start values in its window, when it evaluates it.
      if (!o.epochs.series.active) {
        inputs = StartsForFile(inputs, o.kind, *scratch).inputs;
        RefuseStartsWithoutInfluence(InputsInHours(inputs, scratch->source), *scratch);
      }
      // What the reader skipped or left out, said before the evaluation.
      for (const std::string& note : NoteTexts(scratch->source))
        std::fprintf(stderr, "eclipsefit: %s\n",
                     Text(Say("cli.file_note", {{"file", Quoted(o.files[i])}, {"note", note}})).c_str());
      if (o.epochs.series.active) points[i] = PointsOf(*scratch);
      accepted.push_back(i);
    } catch (const MeasurementFileError& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", ErrorText(error).c_str());
      status = kExitTrouble;
    } catch (const StartValueError& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", Text(error.Message()).c_str());
      status = kExitTrouble;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("cli.no_memory_to_read", {{"file", Quoted(o.files[i])}})).c_str());
      status = kExitTrouble;
    }
  }
  CheckOutputs(o, accepted);
  if (accepted.empty()) return status;

  const std::uint64_t baseSeed =
      o.seed ? *o.seed
             : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  auto data = std::make_unique<DataSet>();
  auto results = std::make_unique<CampaignResults>();
  bool first = true;
  if (o.epochs.series.active) {
    RunEpochSeries(o, accepted, std::move(points), baseSeed,
                   [&](const BatchOptions& options, std::size_t i, std::uint64_t seed, const EpochContext* epoch,
                       int& runStatus) { EvaluateAndReport(options, i, seed, *data, *results, first, runStatus, epoch); },
                   status);
    return status;
  }
  // File i draws from seed S + i, so that a run of that file alone with that seed repeats it.
  for (const std::size_t i : accepted) EvaluateAndReport(o, i, baseSeed + i, *data, *results, first, status);
  return status;
}

}  // namespace

int RunCommandLine(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string languageProblem = ChooseLanguage(arguments);
  if (!languageProblem.empty()) {
    std::fprintf(stderr, "eclipsefit: %s\n", languageProblem.c_str());
    return kExitTrouble;
  }
  BatchOptions options;
  try {
    options = ParseBatchOptions(arguments);
  } catch (const BatchOptionError& error) {
    std::fprintf(stderr, "eclipsefit: %s\n%s\n", error.what(), Text(Say("cli.see_help")).c_str());
    return kExitTrouble;
  }
  if (options.help || options.version) {
    const std::string problem = WriteStandardOutput(
        options.help ? BatchHelpText() : "eclipsefit " + std::string(kVersionText) + "\n");
    if (problem.empty()) return kExitCompleted;
    std::fprintf(stderr, "eclipsefit: %s\n", problem.c_str());
    return kExitTrouble;
  }

  // Headless whatever the environment: the screen is drawn on images only. Qt's own notes about
  // the environment (a missing runtime directory and the like) would only clutter standard error.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (type == QtFatalMsg) ExitWhenNoFileCanBeOpened();
    std::fprintf(stderr, "eclipsefit: %s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) std::_Exit(kExitTrouble);  // trouble of the environment, not a crash
  });
  try {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    PrepareOffscreenScreen(options.width, options.height);
    try {
      return RunEvaluations(options);
    } catch (const BatchOptionError& error) {
      std::fprintf(stderr, "eclipsefit: %s\n", error.what());
      return kExitTrouble;
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "eclipsefit: %s\n", Text(Say("cli.no_memory_to_begin")).c_str());
    return kExitTrouble;
  }
}
