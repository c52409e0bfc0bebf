// World coordinates and axes: the world-to-screen mapping, the pixel pen and the two axis routines.
#include "modul_graf.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "kern_graf.h"
#include "number_text.h"

namespace {

constexpr int kPixelCap = 2147483647;

int ToPixel(long double v) {
  if (!(std::fabs(v) < kPixelCap)) return kPixelCap;  // also catches NaN
  return static_cast<int>(RoundHalfEven(v));
}

// Tick mark length, measured on the window width for both axes.
int TickLength() { return MaxX() > 799 ? 10 : 5; }

// Calls tick(t, n) for every tick position t with its counter n (0 at the origin). t moves only by
// repeated subtraction and addition of the step, as the grid through the origin is meant.
// A walk of more than this many steps would freeze the window (an infinite or absurd range).
constexpr long double kMaxTickSteps = 200000;

// Rejects an axis before anything is drawn: a step that is not positive, or a walk that would not end.
void CheckTickWalk(long double origin, long double from, long double to, long double step) {
  if (!(step > 0)) throw std::invalid_argument("Achse: der Schritt muss positiv sein");
  const long double steps = (std::fabs(to - from) + std::fabs(origin - from)) / step;
  if (!std::isfinite(steps) || steps > kMaxTickSteps)
    throw std::runtime_error("Achse: Bereich oder Ursprung passen nicht zum Teilstrichabstand");
}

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
  if (xMax == xMin) throw std::runtime_error("Weltfenster ohne Ausdehnung in x (xMin = xMax)");
  if (yMax == yMin) throw std::runtime_error("Weltfenster ohne Ausdehnung in y (yMin = yMax)");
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

void DrawXAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat) {
  CheckTickWalk(originX, from, to, step);
  const SavedJustification saved;
  const int m = TickLength();
  const int y0 = ScreenY(originY);
  DrawLine(ScreenX(from), y0, ScreenX(to), y0, lineColour);
  SetTextJustify(1, 2);
  WalkTicks(originX, from, to, step, [&](long double t, int n) {
    const int x = ScreenX(t);
    DrawLine(x, y0, x, y0 + m, lineColour);
    if (Labelled(labelFormat, n))
      OutTextAt(x, y0 + m + Kern().lineHeight, FormatReal(t, labelFormat), textColour);
  });
  SetTextJustify(2, 2);
  OutTextAt(ScreenX(to), y0 + 2 * m + 2 * Kern().lineHeight, title, textColour);
}

void DrawYAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat) {
  CheckTickWalk(originY, from, to, step);
  const SavedJustification saved;
  const int m = TickLength();
  const int x0 = ScreenX(originX);
  DrawLine(x0, ScreenY(from), x0, ScreenY(to), lineColour);
  SetTextJustify(2, 1);
  WalkTicks(originY, from, to, step, [&](long double t, int n) {
    const int y = ScreenY(t);
    DrawLine(x0 - m, y, x0, y, lineColour);
    if (Labelled(labelFormat, n)) OutTextAt(x0 - 2 * m, y, FormatReal(t, labelFormat), textColour);
  });
  // The title's right edge lies one label field left of the tick marks.
  const long double whole = std::trunc(labelFormat);
  const int w = static_cast<int>(whole);
  const int d = static_cast<int>(RoundHalfEven((labelFormat - whole) * 10));
  SetTextJustify(2, 2);
  OutTextAt(x0 - m - (w + d + 2) * Kern().charWidth, ScreenY(to), title, textColour);
}
