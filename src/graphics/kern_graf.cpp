// Graphics kernel: surface, colour table, primitives, text and number formatting on QImages.
#include "kern_graf.h"

#include <QFontMetrics>
#include <QPainter>

#include "gif_writer.h"
#include "number_text.h"

namespace {

// Draws onto one of two in-memory images and translates between small colour indices and the RGB
// values in their pixels. One function-local state object is shared by the functions here;
// SurfaceImage and Canvas pick the image and its pen, brush and font by the imageSurface flag.
// Drawing calls look an index up in colourTable and paint through SurfacePainter, which also flags
// the surface as changed. PixelColourIndex goes the opposite way for the GIF export. StartKernel
// must come first because it wipes the state, then AttachWindowCanvas, since measuring text,
// drawing and SetPaletteEntry need an existing image.
KernelState& State() {
  static KernelState state;
  return state;
}

// 96 dots per inch, as a Windows display at 100 %: fixes the pixel size of point-sized fonts.
constexpr int kDotsPerMeter = 3780;

// The sixteen base colours as six-bit red, green, blue.
constexpr int kBaseColours[16][3] = {
    {0, 0, 0},    {0, 0, 40},   {0, 40, 0},  {0, 40, 40},  {40, 7, 7},   {40, 0, 40},
    {40, 30, 0},  {49, 49, 49}, {26, 26, 26}, {0, 0, 63},  {9, 63, 9},   {0, 63, 63},
    {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63}};

QColor ToQColor(ColourValue v) { return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255); }

ColourValue FromQRgb(QRgb p) { return RgbValue(qRed(p), qGreen(p), qBlue(p)); }

// Sizes below 1 are raised to 1 because QImage makes a null image from an empty size, and a
// painter cannot be opened on that.
QImage NewSurfaceImage(int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  image.fill(Qt::white);
  return image;
}

// A painter on the current surface with antialiasing off.
class SurfacePainter : public QPainter {
 public:
  // Qt allows one active painter per image, so a SurfacePainter must be gone before another
  // function that creates one is called.
  SurfacePainter() : QPainter(&SurfaceImage()) {
    setRenderHint(QPainter::Antialiasing, false);
    setRenderHint(QPainter::TextAntialiasing, false);
    Kern().surfaceChanged = true;
  }
};

// The colour is a parameter rather than c.penColour because DrawEllipse outlines in the border
// colour and leaves the canvas pen colour as it was.
QPen CanvasPen(ColourValue colour) {
  const CanvasState& c = Canvas();
  QPen pen(ToQColor(colour));
  pen.setWidth(c.penWidth);
  pen.setStyle(c.penStyle);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QFont MakeFont(const CanvasState& c) {
  QFont font(c.fontName);
  // Points become pixels at 96/72, and the added 36 rounds to the nearest pixel: 10 points give
  // (960 + 36) / 72 = 13.
  font.setPixelSize(std::max(1, (c.fontSize * 96 + 36) / 72));
  font.setBold(c.fontBold);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// Has to run after each font change, because WriteText and WriteLine wrap and advance by these two
// stored numbers instead of measuring again.
void MeasureTextMetrics() {
  KernelState& k = Kern();
  k.charWidth = TextWidth("T");
  k.lineHeight = TextHeight("T");
}

}  // namespace

KernelState& Kern() { return State(); }
const ColourVariables& Colours() { return State().colours; }

void StartKernel(const std::string& executablePath) {
  KernelState& k = State();
  k = KernelState{};
  // Program name: drop everything from the last "." on, then everything up to the last "/".
  std::string name = executablePath;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  k.programName = name;
  // Border colour and text background take the value White holds now, which is 0.
  k.borderColour = k.colours.White;
  k.textBackground = k.colours.White;
}

void AttachWindowCanvas(int screenWidth, int screenHeight, int clientWidth, int clientHeight) {
  KernelState& k = State();
  k.screenWidth = screenWidth;
  k.screenHeight = screenHeight;
  k.clientWidth = clientWidth;
  k.clientHeight = clientHeight;
  // The canvas and its default font must be in place before MeasureTextMetrics, which measures on
  // the current surface; the cursor position in turn needs the measured sizes.
  k.windowCanvas = NewSurfaceImage(screenWidth, screenHeight);
  k.windowCanvasState = CanvasState{};
  k.imageSurface = false;
  MeasureTextMetrics();
  MoveTextCursor(k.charWidth, k.lineHeight);
  ResetColourTable();
}

// Moves the limits given by MaxX and MaxY, and with them the wrap position of WriteText; the
// canvas image keeps its size.
void SetClientSize(int clientWidth, int clientHeight) {
  State().clientWidth = clientWidth;
  State().clientHeight = clientHeight;
}

// Fetch the reference anew after UseImageSurface: one obtained earlier still refers to the window
// canvas.
QImage& SurfaceImage() {
  KernelState& k = State();
  return k.imageSurface ? k.grafikBMP : k.windowCanvas;
}

CanvasState& Canvas() {
  KernelState& k = State();
  return k.imageSurface ? k.imageState : k.windowCanvasState;
}

QFont SurfaceFont() { return MakeFont(Canvas()); }

// ---------------------------------------------------------------- surface, colours, primitives

void ClearScreen() {
  KernelState& k = State();
  {
    SurfacePainter painter;
    painter.fillRect(QRect(0, 0, k.screenWidth, k.screenHeight), Qt::white);
  }
  k.captionStatusText.clear();
}

int MaxX() { return State().clientWidth - 1; }
int MaxY() { return State().clientHeight - 1; }

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  CanvasState& c = Canvas();
  c.penColour = State().colourTable[colour];
  SurfacePainter painter;
  painter.setPen(CanvasPen(c.penColour));
  const QPoint points[2] = {QPoint(x1, y1), QPoint(x2, y2)};
  painter.drawPolyline(points, 2);
}

// Scales the fill colour's channels by intensity * 1.15, capped at 255. Intensity 100 gives level
// 115, so a channel of 128 becomes 128 / 255 * 115 = 57.7, rounded to 58. The cap is reached from
// 222 on. The result goes both to fillColour, which FillBar uses, and to the canvas brush, which
// DrawEllipse uses. Equal fill and border indices switch the border of FillBar off.
void SetFillStyle(int intensity, int fillIndex, int borderIndex) {
  KernelState& k = State();
  long double level = RoundHalfEven(intensity * 1.15L);
  if (level > 255) level = 255;
  const ColourValue base = k.colourTable[fillIndex];
  const int channels[3] = {static_cast<int>(base & 255), static_cast<int>((base >> 8) & 255),
                           static_cast<int>((base >> 16) & 255)};
  int scaled[3];
  for (int i = 0; i < 3; ++i)
    scaled[i] = static_cast<int>(RoundHalfEven(channels[i] / 255.0L * level));
  k.fillColour = RgbValue(scaled[0], scaled[1], scaled[2]);
  Canvas().brushColour = k.fillColour;
  k.borderColour = borderIndex;
  k.borderFlag = borderIndex != fillIndex;
}

FillStyle CurrentFillStyle() {
  const KernelState& k = State();
  return {k.fillColour, k.borderColour, k.borderFlag};
}

// The brush is written to the canvas that is current now, so save and restore should happen on the
// same surface.
void RestoreFillStyle(const FillStyle& style) {
  KernelState& k = State();
  k.fillColour = style.colour;
  Canvas().brushColour = style.colour;
  k.borderColour = style.borderColour;
  k.borderFlag = style.borderFlag;
}

void SetRunStatusText(const std::string& text) { State().runStatusText = text; }

void SetCaptionStatusText(const std::string& text) { State().captionStatusText = text; }

// The border runs along x + width and y + height, one pixel beyond the filled area: FillBar(10,
// 10, 20, 5) fills x 10 to 29 and y 10 to 14, with border lines at x 10 and 30 and y 10 and 15.
// Pen style and brush are put back at the end, whereas the pen colour stays as DrawLine set it.
void FillBar(int x, int y, int width, int height) {
  KernelState& k = State();
  CanvasState& c = Canvas();
  const Qt::PenStyle savedPenStyle = c.penStyle;
  const ColourValue savedBrush = c.brushColour;
  c.brushColour = k.fillColour;
  {
    // The block ends this painter before DrawLine opens its own on the same image.
    SurfacePainter painter;
    painter.fillRect(QRect(x, y, width, height), ToQColor(c.brushColour));
  }
  c.penStyle = Qt::SolidLine;
  if (k.borderFlag) {
    const int right = x + width, bottom = y + height;
    DrawLine(x, y, right, y, k.borderColour);
    DrawLine(right, y, right, bottom, k.borderColour);
    DrawLine(right, bottom, x, bottom, k.borderColour);
    DrawLine(x, bottom, x, y, k.borderColour);
  }
  c.penStyle = savedPenStyle;
  c.brushColour = savedBrush;
}

void SetTextBackground(int colour) { State().textBackground = colour; }

// Factor times channel has to stay within 0 to 255, otherwise the sum carries into the
// neighbouring channel. Factor 4 widens six-bit values (40 becomes 160, 63 becomes 252), factor 1
// takes eight-bit ones.
void SetPaletteEntry(int index, int factor, int red, int green, int blue) {
  KernelState& k = State();
  const ColourValue value =
      static_cast<ColourValue>(factor * red + 256 * (factor * green) + 65536 * (factor * blue));
  // Store the colour the surface really shows, so PixelColourIndex finds drawn pixels again.
  QImage& image = SurfaceImage();
  // The top-left pixel serves as scratch space and keeps the new colour afterwards.
  image.setPixel(0, 0, ToQColor(value).rgb());
  k.surfaceChanged = true;
  k.colourTable[index] = FromQRgb(image.pixel(0, 0));
  k.palette[index] = {static_cast<std::uint8_t>(factor * blue), static_cast<std::uint8_t>(factor * green),
                      static_cast<std::uint8_t>(factor * red), 0};
}

// The sixteen base colours repeat through all 256 entries, so entry 17 equals entry 1.
void InitPalette() {
  KernelState& k = State();
  for (int i = 0; i < 256; ++i) {
    const int* base = kBaseColours[i % 16];
    SetPaletteEntry(i, 4, base[0], base[1], base[2]);
  }
  ColourVariables& c = k.colours;
  c.White = 15, c.Black = 0, c.Blue = 1, c.Green = 2, c.Cyan = 3, c.Red = 4, c.Magenta = 5,
  c.Brown = 6, c.LightGray = 7, c.DarkGray = 8, c.LightBlue = 9, c.LightGreen = 10,
  c.LightCyan = 11, c.LightRed = 12, c.LightMagenta = 13, c.Yellow = 14;
  // Four times 63 is only 252, so entry 15 is set again as full white; entries 31, 47 and so on
  // stay at 252. Being the last entry set, it also leaves the scratch pixel at (0, 0) white.
  SetPaletteEntry(15, 1, 255, 255, 255);
  SetTextBackground(c.White);
}

// Changes colourTable only; the export palette keeps its values, so after InitPalette blue is 255
// on the surface but 160 in a saved GIF. Entries not named here are left alone.
void ResetColourTable() {
  KernelState& k = State();
  if (!k.namedColours) {
    for (int i = 0; i <= 14; ++i) k.colourTable[i] = 0;
    k.colourTable[15] = RgbValue(255, 255, 255);
    return;
  }
  // In this order; where several variables hold the same index the later one wins.
  const ColourVariables& c = k.colours;
  // While the variables all still hold 0, the sixteen writes land on entry 0, which ends up with
  // the last value, RgbValue(0, 128, 128).
  const std::pair<int, ColourValue> named[16] = {
      {c.White, RgbValue(255, 255, 255)}, {c.Black, RgbValue(0, 0, 0)},
      {c.Blue, RgbValue(0, 0, 255)},      {c.Green, RgbValue(0, 128, 0)},
      {c.Red, RgbValue(255, 0, 0)},       {c.Brown, RgbValue(128, 0, 0)},
      {c.LightBlue, RgbValue(0, 255, 255)}, {c.LightGreen, RgbValue(0, 255, 0)},
      {c.DarkGray, RgbValue(128, 128, 128)}, {c.Yellow, RgbValue(255, 255, 0)},
      {c.LightMagenta, RgbValue(255, 0, 255)}, {c.Magenta, RgbValue(128, 0, 128)},
      {c.LightGray, RgbValue(192, 192, 192)}, {c.Cyan, RgbValue(0, 0, 128)},
      {c.LightCyan, RgbValue(128, 128, 0)}, {c.LightRed, RgbValue(0, 128, 128)}};
  for (const auto& [index, value] : named) k.colourTable[index] = value;
}

// The image is created once, so a later call keeps what was drawn on it. Pen and brush return to
// their defaults while the font is taken over from the window canvas, which is why the text
// metrics need no new measurement.
void UseImageSurface() {
  KernelState& k = State();
  if (k.grafikBMP.isNull()) k.grafikBMP = NewSurfaceImage(kImageWidth, kImageHeight);
  k.imageState = CanvasState{};
  k.imageState.fontName = k.windowCanvasState.fontName;
  k.imageState.fontSize = k.windowCanvasState.fontSize;
  k.imageState.fontBold = k.windowCanvasState.fontBold;
  k.imageState.fontColour = k.windowCanvasState.fontColour;
  k.imageSurface = true;
  k.surfaceChanged = true;
}

// The lowest matching index wins: right after InitPalette a pixel drawn with 17 reads back as 1.
// The search stops at 254 because a match at 255 and no match at all both give 255.
std::uint8_t PixelColourIndex(int x, int y) {
  const KernelState& k = State();
  const QImage& image = k.imageSurface ? k.grafikBMP : k.windowCanvas;
  // Beyond the image the window shows its own white.
  const ColourValue value = image.valid(x, y) ? FromQRgb(image.pixel(x, y)) : RgbValue(255, 255, 255);
  for (int i = 0; i < 255; ++i)
    if (k.colourTable[i] == value) return static_cast<std::uint8_t>(i);
  return 255;
}

// The width belongs to the current canvas, so UseImageSurface starts again at 1.
void SetLineWidth(int width) { Canvas().penWidth = width; }

// The outline takes the border colour whatever borderFlag says; the radii are measured from the
// centre (x, y).
void DrawEllipse(int x, int y, int radiusX, int radiusY) {
  KernelState& k = State();
  CanvasState& c = Canvas();
  SurfacePainter painter;
  painter.setPen(CanvasPen(k.colourTable[k.borderColour]));
  painter.setBrush(QBrush(ToQColor(c.brushColour), c.brushStyle));
  painter.drawEllipse(QPoint(x, y), radiusX, radiusY);
}

// ---------------------------------------------------------------- text

void SetTextJustify(int horizontal, int vertical) {
  State().horizontalJustify = horizontal;
  State().verticalJustify = vertical;
}

int TextWidth(const std::string& text) {
  return QFontMetrics(SurfaceFont(), &SurfaceImage()).horizontalAdvance(QString::fromStdString(text));
}

// The height depends on the font alone, so the text is ignored.
int TextHeight(const std::string&) {
  return QFontMetrics(SurfaceFont(), &SurfaceImage()).height();
}

void OutTextAt(int x, int y, const std::string& text, int colour) {
  KernelState& k = State();
  CanvasState& c = Canvas();
  const QString qtext = QString::fromStdString(text);
  const QFont font = SurfaceFont();
  const QFontMetrics metrics(font, &SurfaceImage());
  const int w = metrics.horizontalAdvance(qtext);
  const int h = metrics.height();
  c.fontColour = k.colourTable[colour];
  // Justification 0 puts the text box right of x and above y, 1 centres it, 2 puts it left of x
  // and below y. With x = 100, y = 50, w = 40 and h = 16 the corner is (100, 34), (80, 42) or (60,
  // 50) when both settings agree.
  int left = x, top = y - h;
  if (k.horizontalJustify == 1) left = x - w / 2;
  else if (k.horizontalJustify == 2) left = x - w;
  if (k.verticalJustify == 1) top = y - h / 2;
  else if (k.verticalJustify == 2) top = y;
  SurfacePainter painter;
  if (k.textBackground != -1) painter.fillRect(QRect(left, top, w, h), ToQColor(k.colourTable[k.textBackground]));
  painter.setFont(font);
  painter.setPen(ToQColor(c.fontColour));
  // drawText expects the baseline, hence the ascent added to the top edge.
  painter.drawText(QPoint(left, top + metrics.ascent()), qtext);
}

void SelectFont(const std::string& name, int size, int style) {
  CanvasState& c = Canvas();
  c.fontName = QString::fromStdString(name);
  c.fontSize = size;
  c.fontBold = style == 1;
  MeasureTextMetrics();
}

void SetFontSize(int size) {
  Canvas().fontSize = size;
  MeasureTextMetrics();
}

void MoveTextCursor(int x, int y) {
  State().cursorX = x;
  State().cursorY = y;
}

void WriteText(const std::string& text) {
  KernelState& k = State();
  const int w = TextWidth(text);
  // A text that would pass the right edge moves to the next line whole. With MaxX 639, cursor 600
  // and width 50, 650 exceeds 639 and it wraps; a text wider than the window still runs over the
  // edge.
  if (MaxX() < k.cursorX + w) {
    k.cursorX = k.charWidth;
    k.cursorY += k.lineHeight;
  }
  OutTextAt(k.cursorX, k.cursorY + k.lineHeight, text, k.colours.Black);
  k.cursorX += w;
}

void WriteLine(const std::string& text) {
  KernelState& k = State();
  OutTextAt(k.cursorX, k.cursorY, text, k.colours.Black);
  k.cursorX = k.charWidth;
  // Nothing scrolls: once the cursor reaches the display height it stays there, and further lines
  // are drawn over each other.
  if (k.cursorY < k.screenHeight) k.cursorY += k.lineHeight;
}

std::string FormatReal(long double value, long double format) {
  const long double whole = std::trunc(format);
  const int w = static_cast<int>(whole);
  const int d = static_cast<int>(RoundHalfEven((format - whole) * 10));
  if (d > 0) return FixedText(value, w + d + 2, d);
  // + 0 turns a rounded -0 into 0: an integer has no negative zero.
  return FixedText(RoundHalfEven(value) + 0.0L, w, 0);
}

// ---------------------------------------------------------------- picture export

void SaveGifPicture(const std::string& fileName, int x1, int y1, int x2, int y2) {
  const KernelState& k = State();
  GifColourTable table{};
  // The palette is stored blue first, the GIF table wants red first.
  for (int i = 0; i < 256; ++i) table[i] = {k.palette[i][2], k.palette[i][1], k.palette[i][0]};
  SetGifColourTable(table);
  // The source reads whichever surface is current when the writer asks, and it remains installed
  // after the call.
  SetGifPixelSource([](int x, int y) { return PixelColourIndex(x, y); });
  WriteGifFile(fileName, x1, y1, x2, y2);
}
