// The figures drawn by Qt's painter onto PNG, SVG and PDF.
#include "figure_files.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <new>
#include <regex>
#include <stdexcept>

#include "batch_options.h"
#include "message_catalogue.h"
#include "text_file.h"

namespace {

// Draws finished figure geometries with one QPainter routine per figure and gives back the file's
// bytes. Each public drawing function hands its routine to Bytes, which picks the device from the
// ending of the file name and collects the output in memory; writing to disk is a separate, later
// step. The light curve and the corner plot arrive in picture coordinates, while the O-C figure's
// cycles and seconds are mapped to pixels here. Pen, brush and font stay set on the painter from
// one step to the next, and what is drawn later covers what was drawn before, so the order of the
// calls is part of the picture.
const QColor kInk(0, 0, 0);
const QColor kPoints(0, 0, 160);
const QColor kBars(120, 120, 200);
const QColor kModel(200, 0, 0);
const QColor kStart(0, 140, 0);
const QColor kContact(150, 150, 150);
const QColor kFill(170, 190, 230);

// Inside this namespace the name also stands for the catalogue's function: ::Text makes a
// std::string of a message, and this one makes a QString of that, hence the doubled calls in
// PaintOcFigure.
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

// Courier, as the program's screen: fontconfig picks the shipped metric clone. One face only: the
// PDF writer embeds its fonts in an order that varies from run to run when there are several.
QFont FigureFont(int pixels) {
  QFont font(QStringLiteral("Courier"));
  // If Courier is missing, the hint asks Qt for another typewriter face.
  font.setStyleHint(QFont::TypeWriter);
  // Pixels, not points, keep the letters in proportion to the geometry on every device.
  font.setPixelSize(pixels);
  return font;
}

QRectF Rect(const FigureFrame& f) { return QRectF(QPointF(f.left, f.top), QPointF(f.right, f.bottom)); }

// The light curve calls this with `xLabels` false for its top panel: the ticks are drawn there,
// but the numbers stand only under the bottom one.
void DrawTicks(QPainter& p, const FigurePanel& panel, bool xLabels) {
  const FigureFrame& f = panel.scale.frame;
  p.setPen(QPen(kInk, 1));
  p.setFont(FigureFont(13));
  for (const FigureTick& t : panel.xTicks) {
    // y grows downwards, so bottom - 6 lies inside the frame and the label at bottom + 4 lies
    // below it.
    p.drawLine(QPointF(t.position, f.bottom), QPointF(t.position, f.bottom - 6));
    if (xLabels && !t.label.empty())
      p.drawText(QRectF(t.position - 60, f.bottom + 4, 120, 18), Qt::AlignHCenter | Qt::AlignTop, Text(t.label));
  }
  // The label's box ends 6 pixels left of the frame: with the frame at 110 it runs from 6 to 104,
  // and the text is set against its right edge.
  for (const FigureTick& t : panel.yTicks) {
    p.drawLine(QPointF(f.left, t.position), QPointF(f.left + 6, t.position));
    if (!t.label.empty())
      p.drawText(QRectF(f.left - 104, t.position - 9, 98, 18), Qt::AlignRight | Qt::AlignVCenter, Text(t.label));
  }
  // The origin moves to the middle of the frame's height and the axes turn by -90 degrees, so the
  // title reads upwards. Without the restore everything drawn afterwards would be turned as well.
  p.save();
  p.translate(16, (f.top + f.bottom) / 2);
  p.rotate(-90);
  p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, Text(panel.yTitle));
  p.restore();
}

void DrawMarks(QPainter& p, const std::vector<FigureMark>& marks) {
  p.setPen(QPen(kBars, 1));
  // All bars come before all points, so that no bar crosses a neighbour's dot.
  for (const FigureMark& m : marks) p.drawLine(QPointF(m.x, m.barTop), QPointF(m.x, m.barBottom));
  p.setPen(Qt::NoPen);
  p.setBrush(kPoints);
  for (const FigureMark& m : marks) p.drawEllipse(QPointF(m.x, m.y), 2.2, 2.2);
  // A brush left set would fill the next drawRect, the panel's frame, and hide the points under
  // it.
  p.setBrush(Qt::NoBrush);
}

void DrawCurves(QPainter& p, const std::vector<std::vector<std::pair<double, double>>>& pieces, const QPen& pen) {
  p.setPen(pen);
  for (const auto& piece : pieces) {
    // Each piece is a path of its own, so the gap between two pieces is not bridged by a line. A
    // piece must hold at least one point, since its first is read here.
    QPainterPath path(QPointF(piece[0].first, piece[0].second));
    for (std::size_t k = 1; k < piece.size(); ++k) path.lineTo(piece[k].first, piece[k].second);
    p.drawPath(path);
  }
}

void PaintLightCurve(QPainter& p, const LightCurveFigure& f) {
  // The SVG and PDF pages have no background of their own, so the white is drawn as part of the
  // picture.
  p.fillRect(QRectF(0, 0, f.width, f.height), Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(kInk);
  p.setFont(FigureFont(20));
  p.drawText(QRectF(0, 8, f.width, 26), Qt::AlignHCenter, Text(f.title));
  p.setFont(FigureFont(14));
  p.drawText(QRectF(0, 34, f.width, 20), Qt::AlignHCenter, Text(f.subtitle));
  p.drawText(QRectF(0, 54, f.width, 20), Qt::AlignHCenter, Text(f.legend));

  const FigureFrame& top = f.top.scale.frame;
  // Contacts: dashed verticals through both panels, numbered at the top.
  p.setPen(QPen(kContact, 1, Qt::DashLine));
  // Labels are taken by the contact's index, so there must be at least as many labels as
  // positions.
  for (std::size_t c = 0; c < f.contactX.size(); ++c) {
    p.drawLine(QPointF(f.contactX[c], top.top), QPointF(f.contactX[c], f.bottom.scale.frame.bottom));
    p.drawText(QRectF(f.contactX[c] + 3, top.top + 2, 30, 16), Qt::AlignLeft, Text(f.contactLabels[c]));
  }
  DrawMarks(p, f.top.marks);
  // The thin start curve goes before the thicker model, which covers it where the two agree. Flat
  // caps keep a curve from running half a pen's width past its last point.
  DrawCurves(p, f.startCurve, QPen(kStart, 1, Qt::SolidLine, Qt::FlatCap));
  DrawCurves(p, f.modelCurve, QPen(kModel, 2, Qt::SolidLine, Qt::FlatCap));
  // The frame comes after the curves, so its line stays unbroken where they touch it.
  p.setPen(QPen(kInk, 1));
  p.drawRect(Rect(top));
  DrawTicks(p, f.top, false);

  const FigureFrame& bottom = f.bottom.scale.frame;
  p.setPen(QPen(kModel, 1, Qt::SolidLine, Qt::FlatCap));
  // The zero line is drawn before the marks here, so the points lie over it, unlike the model in
  // the top panel.
  p.drawLine(QPointF(bottom.left, f.zeroY), QPointF(bottom.right, f.zeroY));
  DrawMarks(p, f.bottom.marks);
  p.setPen(QPen(kInk, 1));
  p.drawRect(Rect(bottom));
  DrawTicks(p, f.bottom, true);
  // The font has to be set before boundingRect, which measures with it; the axis title below uses
  // it too.
  p.setFont(FigureFont(14));
  // The rms on a white field of its own, over the points.
  const QRectF rms = p.boundingRect(QRectF(bottom.right - 300, bottom.top + 4, 294, 18), Qt::AlignRight,
                                    Text(f.rmsText));
  // The text's box ends 6 pixels inside the frame and the white reaches 2 further, so it stops 4
  // pixels short and the frame already drawn stays whole.
  p.fillRect(rms.adjusted(-4, 0, 2, 0), Qt::white);
  p.drawText(rms, Qt::AlignRight, Text(f.rmsText));
  p.drawText(QRectF(bottom.left, bottom.bottom + 26, bottom.right - bottom.left, 20), Qt::AlignHCenter,
             Text(f.bottom.xTitle));
}

void PaintCorner(QPainter& p, const CornerFigure& c) {
  p.fillRect(QRectF(0, 0, c.width, c.height), Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(kInk);
  p.setFont(FigureFont(17));
  p.drawText(QRectF(0, 10, c.width, 24), Qt::AlignHCenter, Text(c.title));
  for (const CornerHistogram& h : c.histograms) {
    const FigureFrame& f = h.scale.frame;
    p.setPen(QPen(kBars, 1));
    p.setBrush(kFill);
    // The left, right and top arrays run in parallel, one entry per bar; the bars stand on the
    // frame's lower edge.
    for (std::size_t b = 0; b < h.barTop.size(); ++b)
      p.drawRect(QRectF(QPointF(h.barLeft[b], h.barTop[b]), QPointF(h.barRight[b], f.bottom)));
    // Taken off before the frame: a filled rectangle would wipe out the bars and the marker lines.
    p.setBrush(Qt::NoBrush);
    // The median, p16 and p84 positions are read only when the histogram is marked.
    if (h.marked) {
      p.setPen(QPen(kModel, 2));
      p.drawLine(QPointF(h.medianX, f.top), QPointF(h.medianX, f.bottom));
      p.setPen(QPen(kModel, 1, Qt::DashLine));
      p.drawLine(QPointF(h.p16X, f.top), QPointF(h.p16X, f.bottom));
      p.drawLine(QPointF(h.p84X, f.top), QPointF(h.p84X, f.bottom));
    }
    p.setPen(QPen(kInk, 1));
    p.drawRect(Rect(f));
    p.setFont(FigureFont(11));
    for (const FigureTick& t : h.xTicks) {
      p.drawLine(QPointF(t.position, f.bottom), QPointF(t.position, f.bottom - 4));
      if (!t.label.empty())
        p.drawText(QRectF(t.position - 50, f.bottom + 2, 100, 14), Qt::AlignHCenter | Qt::AlignTop, Text(t.label));
    }
    p.setFont(FigureFont(12));
    // The caption may run 40 pixels past the frame's right edge before its box ends.
    p.drawText(QRectF(f.left, f.top - 17, f.right - f.left + 40, 16), Qt::AlignLeft, Text(h.caption));
  }
  // The points of all scatter panels are drawn under one pen and brush, and the frames follow in a
  // second loop, over any point at an edge.
  p.setPen(Qt::NoPen);
  p.setBrush(kPoints);
  for (const CornerScatter& s : c.scatters)
    for (const auto& [x, y] : s.points) p.drawEllipse(QPointF(x, y), 1.3, 1.3);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, 1));
  for (const CornerScatter& s : c.scatters) p.drawRect(Rect(s.scale.frame));
}

// Holds references only, so the geometry and both tick lists must outlive the painting. They do,
// because Bytes paints before it returns.
struct OcFigureInputs {
  const OcFigureGeometry& g;
  const std::vector<std::pair<long double, std::string>>& xTicks;
  const std::vector<std::pair<long double, std::string>>& yTicks;
};
// The painter and OcFigureFileBytes share this size; the device must be as large as the area
// painted.
constexpr int kOcWidth = 900, kOcHeight = 560;

void PaintOcFigure(QPainter& p, const OcFigureInputs& in) {
  const OcFigureGeometry& g = in.g;
  // The margins leave a field from 110 to 870 across and from 80 to 490 down, 760 by 410 pixels.
  const double left = 110, right = kOcWidth - 30, top = 80, bottom = kOcHeight - 70;
  // The difference is taken in long double and only the fraction becomes a double. With limits 0
  // and 100, cycle 25 lands at 110 + 0.25 * 760 = 300. The two limits must differ, here and for
  // the seconds.
  auto x = [&](long double cycle) {
    return left + static_cast<double>((cycle - g.xMin) / (g.xMax - g.xMin)) * (right - left);
  };
  // Measured up from the bottom, so later times lie higher: with limits -50 and 50, 25 seconds
  // land at 490 - 0.75 * 410 = 182.5.
  auto y = [&](long double seconds) {
    return bottom - static_cast<double>((seconds - g.yMin) / (g.yMax - g.yMin)) * (bottom - top);
  };
  p.fillRect(QRectF(0, 0, kOcWidth, kOcHeight), Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(kInk);
  p.setFont(FigureFont(20));
  p.drawText(QRectF(0, 8, kOcWidth, 26), Qt::AlignHCenter, Text(::Text(Say("oc.title"))));
  p.setFont(FigureFont(14));
  p.drawText(QRectF(0, 40, kOcWidth, 20), Qt::AlignHCenter, Text(::Text(Say("oc.legend"))));
  p.setPen(QPen(kModel, 1, Qt::SolidLine, Qt::FlatCap));
  // Nothing is clipped to the frame, so this line lies inside it only if the range of seconds
  // includes 0.
  p.drawLine(QPointF(left, y(0)), QPointF(right, y(0)));
  p.setPen(QPen(kBars, 1));
  for (const std::vector<OcMark>* marks : {&g.primaries, &g.secondaries})
    for (const OcMark& m : *marks) p.drawLine(QPointF(x(m.cycle), y(m.low)), QPointF(x(m.cycle), y(m.high)));
  p.setPen(QPen(kPoints, 1.5));
  p.setBrush(kPoints);
  for (const OcMark& m : g.primaries) p.drawEllipse(QPointF(x(m.cycle), y(m.ocSeconds)), 3.5, 3.5);
  // The white filling makes the open circles: it hides the bar and the zero line behind them, so
  // it must come after both.
  p.setBrush(Qt::white);
  for (const OcMark& m : g.secondaries) p.drawEllipse(QPointF(x(m.cycle), y(m.ocSeconds)), 3.5, 3.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, 1));
  p.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
  p.setFont(FigureFont(13));
  for (const auto& [value, label] : in.xTicks) {
    const double at = x(value);
    p.drawLine(QPointF(at, bottom), QPointF(at, bottom - 6));
    p.drawText(QRectF(at - 60, bottom + 4, 120, 18), Qt::AlignHCenter | Qt::AlignTop, Text(label));
  }
  for (const auto& [value, label] : in.yTicks) {
    const double at = y(value);
    p.drawLine(QPointF(left, at), QPointF(left + 6, at));
    p.drawText(QRectF(left - 104, at - 9, 98, 18), Qt::AlignRight | Qt::AlignVCenter, Text(label));
  }
  p.setFont(FigureFont(14));
  p.drawText(QRectF(left, bottom + 28, right - left, 20), Qt::AlignHCenter, Text(::Text(Say("oc.x_axis"))));
  p.save();
  p.translate(16, (top + bottom) / 2);
  p.rotate(-90);
  p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, Text(::Text(Say("oc.y_axis"))));
  p.restore();
}

std::string Lowered(const std::string& name) { return Lower(name); }

// Any ending other than .svg and .pdf is drawn as PNG, so names are to pass FigureNameAccepted
// first. No file is touched here; an existing one stays as it is when drawing throws.
std::string Bytes(int width, int height, const std::string& fileName, const std::string& title,
                  const std::function<void(QPainter&)>& paint) {
  // Qt's painter does not survive running out of memory (it crashes): the room it may need is
  // made sure of first, and lacking it is an ordinary failure of this file.
  EnsureMemoryForDrawing(width, height);
  const std::string lower = Lowered(fileName);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool ok = true;
  if (EndsWith(lower, ".svg")) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    // The view box equals the size, so one drawing unit is one pixel of the geometry.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(Text(title));
    svg.setDescription(QStringLiteral("eclipsefit"));
    QPainter painter;
    ok = painter.begin(&svg);
    if (ok) {
      paint(painter);
      painter.end();
    }
  } else if (EndsWith(lower, ".pdf")) {
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("eclipsefit"));
    pdf.setTitle(Text(title));
    // At 96 dots per inch a pixel is 0.75 point: 900 pixels give a page of 675 points, 9.375
    // inches, which is 900 units again. Resolution and page size must change together.
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(width * 0.75, height * 0.75), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    ok = painter.begin(&pdf);
    if (ok) {
      paint(painter);
      // Ending the painter makes the writer finish the document; the bytes are read below while
      // the writer still exists, so this cannot be left to its destructor.
      painter.end();
    }
    // The writer stamps the clock's time as the creation date: a fixed one of the same length
    // keeps the cross-reference offsets valid and the bytes the same for the same figure.
    std::string text = bytes.toStdString();
    static const std::regex date("/CreationDate \\(D:[0-9]{14}");
    text = std::regex_replace(text, date, "/CreationDate (D:20000101000000");
    return text;
  } else {
    QImage image(width, height, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image and does not throw; this turns it into
    // the same exception as EnsureMemoryForDrawing gives.
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::white);
    QPainter painter;
    ok = painter.begin(&image);
    if (ok) {
      paint(painter);
      painter.end();
      // The encoder's result replaces the painter's, so a picture that was drawn but not encoded
      // is reported as well.
      ok = image.save(&buffer, "PNG");
    }
  }
  if (!ok) throw std::runtime_error(Text(Say("cli.figure_not_drawn", {{"file", Quoted(fileName)}})));
  return bytes.toStdString();
}

}  // namespace

void EnsureMemoryForDrawing(int width, int height) {
  constexpr std::size_t kPainterRoom = 8u << 20;  // paths, strokes, fonts, the encoder's buffers
  // Sizes below 1 count as 1, and the cast before the product avoids int overflow. At 4 bytes a
  // pixel, 900 by 560 asks for 2016000 bytes on top of the fixed room. The block is freed at once:
  // this is a trial, not a reservation.
  const std::size_t pixels = static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1));
  // Kept in a volatile so that the compiler cannot leave the allocation out.
  void* volatile room = std::malloc(kPainterRoom + 4 * pixels);
  const bool enough = room != nullptr;
  std::free(room);
  if (!enough) throw std::bad_alloc();
}

// The endings must match the branches in Bytes: one added only here would be written as PNG under
// the new name.
bool FigureNameAccepted(const std::string& fileName) {
  const std::string lower = Lowered(fileName);
  return EndsWith(lower, ".png") || EndsWith(lower, ".svg") || EndsWith(lower, ".pdf");
}

std::string LightCurveFigureBytes(const LightCurveFigure& figure, const std::string& fileName) {
  return Bytes(figure.width, figure.height, fileName, figure.title,
               [&figure](QPainter& p) { PaintLightCurve(p, figure); });
}

std::string CornerFigureBytes(const CornerFigure& figure, const std::string& fileName) {
  return Bytes(figure.width, figure.height, fileName, figure.title,
               [&figure](QPainter& p) { PaintCorner(p, figure); });
}

std::string OcFigureFileBytes(const OcFigureGeometry& geometry, const std::string& fileName,
                              const std::vector<std::pair<long double, std::string>>& xTicks,
                              const std::vector<std::pair<long double, std::string>>& yTicks) {
  const OcFigureInputs inputs{geometry, xTicks, yTicks};
  return Bytes(kOcWidth, kOcHeight, fileName, ::Text(Say("oc.title")),
               [&inputs](QPainter& p) { PaintOcFigure(p, inputs); });
}

void SaveFigure(const std::string& fileName, const std::string& bytes) { ReplaceFileContents(fileName, bytes); }
