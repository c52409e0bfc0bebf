// World coordinates and axes: the world-to-screen mapping, the pixel pen and the two axis routines.
#include "modul_graf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kern_graf.h"
#include "number_text.h"
#include "program_language.h"

namespace {

constexpr int kPixelCap = 2147483647;

int ToPixel(long double v) {
  if (!(std::fabs(v) < kPixelCap)) return kPixelCap;  // also catches NaN
  return static_cast<int>(RoundHalfEven(v));
}

// Tick mark length, measured on the window width for both axes.
int TickLength() { return MaxX() > 799 ? 10 : 5; }

// A walk of more than this many steps would freeze the window (an absurd step or origin).
constexpr long double kMaxTickSteps = 200000;

// Rejects an axis before anything is drawn: a step that is not positive, or a walk that would not end.
void CheckTickWalk(long double origin, long double from, long double to, long double step) {
  if (!(step > 0)) throw std::invalid_argument(InLanguage("Achse: der Schritt muss positiv sein", "axis: the step must be positive"));
  const long double steps = (std::fabs(to - from) + std::fabs(origin - from)) / step;
  if (!std::isfinite(steps) || steps > kMaxTickSteps)
    throw std::runtime_error(InLanguage("Achse: Bereich oder Ursprung passen nicht zum Teilstrichabstand", "axis: range or origin do not fit the tick spacing"));
}

// Calls tick(t, n) for every tick position t with its counter n (0 at the origin). t moves only by
// repeated subtraction and addition of the step, as the grid through the origin is meant.
template <typename Tick>
void WalkTicks(long double origin, long double from, long double to, long double step, Tick tick) {
  const long double s = to > from ? 1 : -1;
  long double t = origin;
  int n = 0;
  while (s * (t - s * step) > s * from) {
    t -= s * step;
    --n;
  }
  while (s * to > s * t) {
    tick(t, n);
    t += s * step;
    ++n;
  }
}

bool Labelled(long double labelFormat, int n) { return labelFormat != 0 && n % 2 == 0 && n != 0; }

// ---------------------------------------------------------------- readable steps

// A step of the 1-2-5 sequence: mantissa (1, 2 or 5) times 10 to the exponent. Kept as the pair
// so that walking up and down the sequence does not drift.
struct Step125 {
  int mantissa = 1;
  int exponent = 0;

  long double Value() const { return mantissa * PowerOfTen(exponent); }
  Step125 Coarser() const {
    if (mantissa == 1) return {2, exponent};
    if (mantissa == 2) return {5, exponent};
    return {1, exponent + 1};
  }
  Step125 Finer() const {
    if (mantissa == 5) return {2, exponent};
    if (mantissa == 2) return {1, exponent};
    return {5, exponent - 1};
  }
  // Fewest decimals that can tell apart labels two steps apart: 2, 4 or 10 times 10^exponent.
  int LeastDecimals() const { return std::max(0, -(mantissa == 5 ? exponent + 1 : exponent)); }
};

// The smallest step of the sequence that is at least x (x > 0 and finite).
Step125 StepAtLeast(long double x) {
  Step125 step{1, DecimalExponent(x) - 1};
  while (step.Value() < x) step = step.Coarser();
  return step;
}

// The largest step of the sequence below x (x > 0 and finite).
Step125 StepBelow(long double x) {
  Step125 step = StepAtLeast(x);
  return step.Finer();
}

std::string ChosenLabel(long double t, int decimals, long double labelFormat) {
  const int w = static_cast<int>(std::trunc(labelFormat));
  // A tick walked onto zero from below may lie a rounding error short of it: no "-0.0".
  if (std::fabs(t) < 0.5L * PowerOfTen(-decimals)) t = 0;
  if (decimals > 0) return FixedText(t, w + decimals + 2, decimals);
  return FixedText(RoundHalfEven(t), w, 0);
}

// What a candidate step gives on one axis.
class ReadableAxis {
 public:
  ReadableAxis(bool xAxis, long double origin, long double from, long double to,
               long double labelFormat)
      : xAxis_(xAxis), origin_(origin), from_(from), to_(to), labelFormat_(labelFormat) {
    const AxesState& a = Axes();
    pixelsPerUnit_ = std::fabs(xAxis ? a.xScale : a.yScale);
    const long double largest = std::max({std::fabs(origin), std::fabs(from), std::fabs(to)});
    const long double ulp =
        std::nextafter(largest, std::numeric_limits<long double>::infinity()) - largest;
    // Below this a tick position plus the step could not be told from the position itself, and
    // repeated additions would no longer land near the grid.
    smallestStep_ = 4 * ulp;
  }

  long double SmallestReadableStep() const {
    return std::max(3 / pixelsPerUnit_, smallestStep_);
  }
  // Ticks at least 3 pixels apart, positions long double tells apart, a walk of bounded length.
  bool TicksReadable(long double step) const {
    if (!(step > 0) || !std::isfinite(step)) return false;
    if (step * pixelsPerUnit_ < 3 || step < smallestStep_) return false;
    const long double steps = (std::fabs(to_ - from_) + std::fabs(origin_ - from_)) / step;
    return std::isfinite(steps) && steps <= kMaxTickSteps;
  }
  // The positions that get labels, walked as the axis walks them.
  std::vector<long double> LabelPositions(long double step) const {
    std::vector<long double> positions;
    WalkTicks(origin_, from_, to_, step, [&](long double t, int n) {
      if (n % 2 == 0 && n != 0) positions.push_back(t);
    });
    return positions;
  }
  // Just enough decimals that neighbouring labels differ.
  int Decimals(const Step125& step, const std::vector<long double>& positions) const {
    const int least = step.LeastDecimals();
    for (int d = least;; ++d) {
      bool distinct = true;
      for (std::size_t i = 1; i < positions.size() && distinct; ++i)
        distinct = ChosenLabel(positions[i - 1], d, labelFormat_) !=
                   ChosenLabel(positions[i], d, labelFormat_);
      // Three decimals beyond the least only fail where long double has lost the positions.
      if (distinct || d >= least + 3) return d;
    }
  }
  // Neighbouring labels, two steps apart, leave room between them: on x the widest label plus one
  // character, on y one and a half lines.
  bool LabelsApart(long double step, int decimals, const std::vector<long double>& positions) const {
    return LabelsApart(step, positions, [&](long double t) {
      return ChosenLabel(t, decimals, labelFormat_);
    });
  }
  // The same for the labels of the step asked for, in the format asked for.
  bool AskedLabelsApart(long double step, const std::vector<long double>& positions) const {
    return LabelsApart(step, positions, [&](long double t) { return FormatReal(t, labelFormat_); });
  }

 private:
  template <typename LabelText>
  bool LabelsApart(long double step, const std::vector<long double>& positions,
                   LabelText label) const {
    if (labelFormat_ == 0 || positions.size() < 2) return true;
    const long double pitch = 2 * step * pixelsPerUnit_;
    if (!xAxis_) return pitch >= 1.5L * Kern().lineHeight;
    int widest = 0;
    for (long double t : positions) widest = std::max(widest, TextWidth(label(t)));
    return pitch >= widest + Kern().charWidth;
  }

  bool xAxis_;
  long double origin_, from_, to_, labelFormat_;
  long double pixelsPerUnit_ = 0;
  long double smallestStep_ = 0;
};

class SavedJustification {
 public:
  SavedJustification() : horizontal_(Kern().horizontalJustify), vertical_(Kern().verticalJustify) {}
  ~SavedJustification() { SetTextJustify(horizontal_, vertical_); }
  SavedJustification(const SavedJustification&) = delete;
  SavedJustification& operator=(const SavedJustification&) = delete;

 private:
  int horizontal_, vertical_;
};

}  // namespace

AxesState& Axes() {
  static AxesState state;
  return state;
}

void SetScreenWindow(int left, int right, int top, int bottom) {
  AxesState& a = Axes();
  a.left = left;
  a.right = right;
  a.top = top;
  a.bottom = bottom;
}

void SetWorldWindow(long double xMin, long double xMax, long double yMin, long double yMax) {
  if (xMax == xMin) throw std::runtime_error(InLanguage("Weltfenster ohne Ausdehnung in x (xMin = xMax)", "world window without extent in x (xMin = xMax)"));
  if (yMax == yMin) throw std::runtime_error(InLanguage("Weltfenster ohne Ausdehnung in y (yMin = yMax)", "world window without extent in y (yMin = yMax)"));
  AxesState& a = Axes();
  a.xMin = xMin;
  a.xMax = xMax;
  a.yMin = yMin;
  a.yMax = yMax;
  const std::int64_t width = std::int64_t{a.right} - a.left;
  const std::int64_t height = std::int64_t{a.bottom} - a.top;
  a.xScale = static_cast<long double>(width) / (xMax - xMin);
  a.yScale = static_cast<long double>(height) / (yMax - yMin);
}

int ScreenX(long double x) {
  const AxesState& a = Axes();
  return ToPixel((x - a.xMin) * a.xScale + a.left);
}

int ScreenY(long double y) {
  const AxesState& a = Axes();
  return ToPixel((a.yMax - y) * a.yScale + a.top);
}

void MoveTo(int x, int y) {
  Axes().penX = x;
  Axes().penY = y;
}

void LineTo(int x, int y, int colour) {
  AxesState& a = Axes();
  DrawLine(a.penX, a.penY, x, y, colour);
  a.penX = x;
  a.penY = y;
}

AxisTicks ChooseAxisTicks(bool xAxis, long double origin, long double from, long double to,
                          long double step, long double labelFormat) {
  if (!(step > 0)) throw std::invalid_argument(InLanguage("Achse: der Schritt muss positiv sein", "axis: the step must be positive"));
  if (!std::isfinite(origin) || !std::isfinite(from) || !std::isfinite(to) ||
      !std::isfinite(to - from))
    throw std::runtime_error(InLanguage("Achse: Bereich oder Ursprung nicht endlich", "axis: range or origin not finite"));
  const AxisTicks asked{step, true, 0};
  const ReadableAxis axis(xAxis, origin, from, to, labelFormat);
  // A screen window without extent shows no ticks whatever the step.
  if (!std::isfinite(axis.SmallestReadableStep())) return asked;

  const bool ticksReadable = axis.TicksReadable(step);
  const std::vector<long double> askedPositions =
      ticksReadable ? axis.LabelPositions(step) : std::vector<long double>{};
  if (!ticksReadable || (askedPositions.size() >= 2 && !axis.AskedLabelsApart(step, askedPositions))) {
    // Too dense: coarser than the step asked for until the ticks and their labels stand apart.
    Step125 candidate = StepAtLeast(std::max(axis.SmallestReadableStep(), step));
    if (!(candidate.Value() > step)) candidate = candidate.Coarser();
    for (;; candidate = candidate.Coarser()) {
      const long double value = candidate.Value();
      if (!std::isfinite(value))
        throw std::runtime_error(InLanguage("Achse: kein Teilstrichabstand passt zu diesem Bereich", "axis: no tick spacing fits this range"));
      if (!axis.TicksReadable(value)) continue;
      const std::vector<long double> positions = axis.LabelPositions(value);
      const int decimals = axis.Decimals(candidate, positions);
      if (axis.LabelsApart(value, decimals, positions)) return {value, false, decimals};
    }
  }
  if (askedPositions.size() >= 2) return asked;
  // Too coarse for two labels: finer while the ticks and labels still stand apart.
  AxisTicks best = asked;
  for (Step125 candidate = StepBelow(step);; candidate = candidate.Finer()) {
    const long double value = candidate.Value();
    if (!axis.TicksReadable(value)) return best;
    const std::vector<long double> positions = axis.LabelPositions(value);
    const int decimals = axis.Decimals(candidate, positions);
    if (!axis.LabelsApart(value, decimals, positions)) return best;
    best = {value, false, decimals};
    if (positions.size() >= 2) return best;
  }
}

std::string AxisLabel(long double t, const AxisTicks& ticks, long double labelFormat) {
  return ticks.asked ? FormatReal(t, labelFormat) : ChosenLabel(t, ticks.decimals, labelFormat);
}

void DrawXAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat, AxisStep stepRule) {
  AxisTicks ticks{step, true, 0};
  if (stepRule == AxisStep::kReadable)
    ticks = ChooseAxisTicks(true, originX, from, to, step, labelFormat);
  CheckTickWalk(originX, from, to, ticks.step);
  const SavedJustification saved;
  const int m = TickLength();
  const int y0 = ScreenY(originY);
  DrawLine(ScreenX(from), y0, ScreenX(to), y0, lineColour);
  SetTextJustify(1, 2);
  WalkTicks(originX, from, to, ticks.step, [&](long double t, int n) {
    const int x = ScreenX(t);
    DrawLine(x, y0, x, y0 + m, lineColour);
    if (Labelled(labelFormat, n))
      OutTextAt(x, y0 + m + Kern().lineHeight, AxisLabel(t, ticks, labelFormat), textColour);
  });
  SetTextJustify(2, 2);
  OutTextAt(ScreenX(to), y0 + 2 * m + 2 * Kern().lineHeight, title, textColour);
}

void DrawYAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat, AxisStep stepRule) {
  AxisTicks ticks{step, true, 0};
  if (stepRule == AxisStep::kReadable)
    ticks = ChooseAxisTicks(false, originY, from, to, step, labelFormat);
  CheckTickWalk(originY, from, to, ticks.step);
  const SavedJustification saved;
  const int m = TickLength();
  const int x0 = ScreenX(originX);
  DrawLine(x0, ScreenY(from), x0, ScreenY(to), lineColour);
  SetTextJustify(2, 1);
  WalkTicks(originY, from, to, ticks.step, [&](long double t, int n) {
    const int y = ScreenY(t);
    DrawLine(x0 - m, y, x0, y, lineColour);
    if (Labelled(labelFormat, n))
      OutTextAt(x0 - 2 * m, y, AxisLabel(t, ticks, labelFormat), textColour);
  });
  // The title's right edge lies one label field left of the tick marks.
  const long double whole = std::trunc(labelFormat);
  const int w = static_cast<int>(whole);
  const int d = ticks.asked ? static_cast<int>(RoundHalfEven((labelFormat - whole) * 10))
                            : ticks.decimals;
  SetTextJustify(2, 2);
  OutTextAt(x0 - m - (w + d + 2) * Kern().charWidth, ScreenY(to), title, textColour);
}
