// Graphics kernel: the drawing surface (window canvas or the persistent image GrafikBMP), the
// 256-entry colour table with its export palette and the sixteen colour variables, the drawing
// primitives, positioned and sequential text, fonts, text metrics, number formatting, and the
// connection of the GIF writer to the surface. All drawing goes through QPainter on RGB32 images
// with antialiasing off, so every pixel drawn is a colour-table colour.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

// A colour value: red in the lowest byte, green in the next, blue in the third, 0 on top.
using ColourValue = std::uint32_t;

constexpr ColourValue RgbValue(int r, int g, int b) {
  return static_cast<ColourValue>(r & 255) | (static_cast<ColourValue>(g & 255) << 8) |
         (static_cast<ColourValue>(b & 255) << 16);
}

// Size of the image GrafikBMP.
constexpr int kImageWidth = 2680;
constexpr int kImageHeight = 2280;

// The colour indices through which callers name colours; all 0 until InitPalette.
struct ColourVariables {
  int White = 0, Black = 0, Blue = 0, Green = 0, Cyan = 0, Red = 0, Magenta = 0, Brown = 0,
      LightGray = 0, DarkGray = 0, LightBlue = 0, LightGreen = 0, LightCyan = 0, LightRed = 0,
      LightMagenta = 0, Yellow = 0;
};

// Pen, brush and font of one drawing canvas; each image keeps its own.
struct CanvasState {
  ColourValue penColour = 0;
  int penWidth = 1;
  Qt::PenStyle penStyle = Qt::SolidLine;
  ColourValue brushColour = RgbValue(255, 255, 255);
  Qt::BrushStyle brushStyle = Qt::SolidPattern;
  QString fontName = QStringLiteral("System");
  int fontSize = 10;  // points
  bool fontBold = false;
  ColourValue fontColour = 0;
};

struct KernelState {
  // Surfaces: the window canvas until UseImageSurface, then GrafikBMP for good.
  QImage windowCanvas;
  QImage grafikBMP;
  CanvasState windowCanvasState;
  CanvasState imageState;
  bool imageSurface = false;
  bool surfaceChanged = false;  // set by every drawing operation; the window repaints and clears it

  int screenWidth = 0, screenHeight = 0;  // the display
  int clientWidth = 0, clientHeight = 0;  // the console window's client area

  std::array<ColourValue, 256> colourTable{};
  std::array<std::array<std::uint8_t, 4>, 256> palette{};  // blue, green, red, 0
  ColourVariables colours;
  ColourValue fillColour = RgbValue(255, 255, 255);
  int borderColour = 0;
  bool borderFlag = true;
  int textBackground = 0;  // colour index, -1 transparent
  bool namedColours = true;

  int horizontalJustify = 0, verticalJustify = 0;
  int charWidth = 0, lineHeight = 0;
  int cursorX = 0, cursorY = 0;

  std::string programName;
  std::string captionStatusText;
  std::string runStatusText;
};

// The kernel's one state instance.
KernelState& Kern();
// The colour variables (White, Black, ...), shorthand for Kern().colours.
const ColourVariables& Colours();

// Module start-up: drawing and text defaults, the program name from the executable's path (a path
// as the program sees it, ending in ".exe"). Resets all kernel state.
void StartKernel(const std::string& executablePath);
// Window creation: the display size, a window canvas of that size as the current surface, the text
// metrics measured on "T" in the window font, the text cursor at (char width, line height) and the
// start colour table.
void AttachWindowCanvas(int screenWidth, int screenHeight, int clientWidth, int clientHeight);
void SetClientSize(int clientWidth, int clientHeight);

// The current surface image and its canvas state.
QImage& SurfaceImage();
CanvasState& Canvas();

// Drawing surface, colours and palette.
void ClearScreen();
int MaxX();
int MaxY();
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void SetFillStyle(int intensity, int fillIndex, int borderIndex);
void FillBar(int x, int y, int width, int height);
void SetLineWidth(int width);
void DrawEllipse(int x, int y, int radiusX, int radiusY);
void SetTextBackground(int colour);
void SetPaletteEntry(int index, int factor, int red, int green, int blue);
void InitPalette();
void ResetColourTable();
void UseImageSurface();
std::uint8_t PixelColourIndex(int x, int y);

// The fill style as SetFillStyle leaves it (fill and brush colour, border), to put back after
// drawing in another.
struct FillStyle {
  ColourValue colour;
  int borderColour;
  bool borderFlag;
};
FillStyle CurrentFillStyle();
void RestoreFillStyle(const FillStyle& style);

// The texts the window's caption shows after the program name: the caption status text when it is
// set, else the run status text.
void SetRunStatusText(const std::string& text);
void SetCaptionStatusText(const std::string& text);

// Text output and fonts.
void SetTextJustify(int horizontal, int vertical);
void OutTextAt(int x, int y, const std::string& text, int colour);
void SelectFont(const std::string& name, int size, int style);
void SetFontSize(int size);
void MoveTextCursor(int x, int y);
void WriteText(const std::string& text);
void WriteLine(const std::string& text);
std::string FormatReal(long double value, long double format);
// Pixel width and height of a text in the current surface font.
int TextWidth(const std::string& text);
int TextHeight(const std::string& text);
// The surface font as a QFont (pixel size from the point size at 96 dots per inch, no antialiasing).
QFont SurfaceFont();

// Saves the rectangle (x1, y1)-(x2, y2) of the surface as a GIF picture with the palette's colours.
void SaveGifPicture(const std::string& fileName, int x1, int y1, int x2, int y2);
