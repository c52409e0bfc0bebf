// Plot frames and axes: a world window (long double, y upwards) mapped linearly onto a screen
// window of pixels, a pixel pen for connected curves, and axes with ticks at a fixed world step,
// labels on every second tick and a title.
#pragma once

#include <string>

struct AxesState {
  int left = 0, right = 0, top = 0, bottom = 0;          // screen window, pixels
  long double xMin = 0, xMax = 0, yMin = 0, yMax = 0;    // world window
  long double xScale = 0, yScale = 0;                    // pixels per world unit
  int penX = 0, penY = 0;                                // where the next LineTo starts
};

// The module's one state instance.
AxesState& Axes();

// Stores the screen window. Must precede SetWorldWindow, which derives the scales from it.
void SetScreenWindow(int left, int right, int top, int bottom);
// Stores the world window and computes the scales. xMin maps to left, xMax to right, yMax to top
// and yMin to bottom; reversed limits give a negative scale. Equal limits on either axis have no
// scale: the call then throws std::runtime_error and leaves the previous mapping untouched.
void SetWorldWindow(long double xMin, long double xMax, long double yMin, long double yMax);
// World to pixel, rounded to the nearest integer with halves to even. A pixel value of magnitude
// 2147483647 or more (either sign), or one that is not a number, gives 2147483647.
int ScreenX(long double x);
int ScreenY(long double y);

// Pixel pen: a curve is one MoveTo followed by one LineTo per further point.
void MoveTo(int x, int y);
void LineTo(int x, int y, int colour);

// How an axis finds its tick spacing.
enum class AxisStep {
  kFixed,     // exactly the step asked for, labels in the format asked for
  kReadable,  // the step asked for while it gives at least two labels that do not overlap, with
              // ticks at least 3 pixels apart; otherwise a step of the 1-2-5 sequence chosen by the
              // axis (see ChooseAxisTicks)
};

// Axis through the world point (originX, originY), extending from `from` to `to` along its own
// direction, with a tick every `step` (> 0) world units on the grid through the origin. Ticks lie
// strictly before `to`; every second tick counted from the origin (not the origin itself) gets a
// FormatReal label with labelFormat, 0 meaning no labels. The title may be empty. The text
// justification in force on entry is in force again on return. A step that is not positive would
// never end the tick walk and throws std::invalid_argument before anything is drawn; so does, as
// std::runtime_error, a walk that would not end (a fixed step far too fine for the range, an
// extent or origin that is not finite, an origin absurdly far from the axis).
// With AxisStep::kReadable the step may be replaced as ChooseAxisTicks says; the walk, the origin
// and the labels on every second tick stay as described.
void DrawXAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat, AxisStep stepRule = AxisStep::kFixed);
void DrawYAxis(const std::string& title, int lineColour, int textColour, long double originX,
               long double originY, long double from, long double to, long double step,
               long double labelFormat, AxisStep stepRule = AxisStep::kFixed);

// The ticks a readable axis draws.
struct AxisTicks {
  long double step = 0;  // tick spacing in world units
  bool asked = true;     // the step asked for, labelled in the format asked for
  int decimals = 0;      // otherwise: the labels' decimals, in a field of the format's width
};

// The step and label decimals of a readable axis along x (xAxis) or y with the current world and
// screen windows, text metrics and window width. The step asked for is kept when it gives at least
// two labels, its ticks lie at least 3 pixels apart and neighbouring labels in the format asked for
// do not overlap (on x they lie at least the widest label plus one character apart, on y one and a
// half lines). When its ticks or labels lie closer (or the ticks so close that long double cannot
// tell their positions apart), the axis takes the 1-2-5 steps (..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ...)
// coarser than the one asked for until the ticks lie 3 pixels apart and neighbouring labels do not
// overlap. When it gives fewer than two labels, the axis takes the next
// finer steps until two labels appear, as long as ticks and labels still stand apart (a very short
// axis may keep fewer). Chosen steps get just enough decimals that neighbouring labels differ,
// in a field of the format's width. from, to and origin must be finite; a step that is not
// positive throws std::invalid_argument, limits that are not finite std::runtime_error.
AxisTicks ChooseAxisTicks(bool xAxis, long double origin, long double from, long double to,
                          long double step, long double labelFormat);
// The label text of tick position t.
std::string AxisLabel(long double t, const AxisTicks& ticks, long double labelFormat);
