// Test support for pixel tests: a kernel set up without a window, drawing on the image surface with
// the complete colour table, and pixel queries on that surface.
#pragma once

#include <QImage>
#include <QRect>

#include <functional>
#include <string>

#include "kern_graf.h"
#include "modul_graf.h"

namespace surface_test {

// Kernel start-up, a window of width × height, Courier 10 as the program selects it, then the image
// surface and the palette as the first evaluation sets them up, on a cleared white screen. The axes
// module starts from its start values.
inline void PrepareSurface(int width, int height) {
  StartKernel("/tmp/x/eclipsefit.exe");
  AttachWindowCanvas(width, height, width, height);
  SelectFont("Courier", 10, 0);
  UseImageSurface();
  InitPalette();
  ClearScreen();
  Axes() = AxesState{};
}

inline int Index(int x, int y) { return PixelColourIndex(x, y); }

inline ColourValue PixelValue(int x, int y) {
  const QRgb p = SurfaceImage().pixel(x, y);
  return RgbValue(qRed(p), qGreen(p), qBlue(p));
}

// Smallest rectangle holding every pixel of `area` that satisfies `ink`; empty (isNull) if none.
inline QRect InkBox(const QRect& area, const std::function<bool(int)>& ink) {
  int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1,
      bottom = area.top() - 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (ink(Index(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Pixels of a given colour index.
inline QRect InkBoxOf(const QRect& area, int colour) {
  return InkBox(area, [colour](int index) { return index == colour; });
}

// Pixels other than white.
inline QRect NonWhiteBox(const QRect& area) {
  const int white = Colours().White;
  return InkBox(area, [white](int index) { return index != white; });
}

inline int CountOf(const QRect& area, int colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Index(x, y) == colour) ++count;
  return count;
}

}  // namespace surface_test
