/*
 * Paints text and a legend over a finished picture of the network with QPainter, into a Qt image,
 * a caller's RGB bytes or, by way of an image, the OpenGL frame. paintOverlay does the painting;
 * overlayImage and paintOverlayOnRgb only wrap memory in a QImage and call it, and
 * drawOverlayOnFrame blends such an image into the current context. The title and legend are drawn
 * before the labels, because their boxes are handed on as places already taken. Pixel sizes follow
 * from the frame's height, so a larger frame gets larger text up to fixed limits.
 */
#include "view/NetworkOverlay.h"

// Has to be defined before the first GL header: glext.h declares functions such as glBindBuffer
// only when it is.
#define GL_GLEXT_PROTOTYPES 1
#include <qopengl.h>
#include <GL/glext.h>

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/LabelPlacement.h"
#include "view/NameText.h"
#include "view/NetworkPainter.h"
#include "view/NodeLooks.h"

namespace {

// Groups the legend lists by name; the rest are counted in one line.
constexpr size_t kLegendGroups = 8;

QColor qColorOf(const Rgba& c) { return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha); }

// A time span as the legend shows it: the largest unit that leaves at least
// one of it, with at most one decimal ("1 d", "3.5 h", "40 s").
QString spanText(double seconds) {
  struct Unit {
    double seconds;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{7 * 86400.0, "w"}, {86400.0, "d"}, {3600.0, "h"}, {60.0, "min"}, {1.0, "s"}};
  for (const Unit& unit : kUnits) {
    // The test for seconds catches spans under one second too, so 0.25 comes out as "0.3 s" and
    // the loop always returns.
    if (seconds >= unit.seconds || unit.seconds == 1.0) {
      // 12600 s gives 3.5 and "3.5 h". The unit is chosen before rounding, so 86399 s reads "24
      // h", not "1 d".
      const double count = std::round(seconds / unit.seconds * 10.0) / 10.0;
      return QString::number(count, 'g', 4) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
  }
  return {};
}

// Text in white with a dark halo, legible on black, on lines and on nodes:
// the text drawn dark a few times around its place, then white on top. The
// halo reaches a tenth of the letters' height out (at least a pixel), as a
// pen of a fifth of it around the outline would, at a small part of the
// cost of stroking the outline (the glyphs come from Qt's cache).
void haloText(QPainter& painter, QPointF baseline, const QString& text, const QFont& font) {
  // The font must have its size set in pixels: for one set in points pixelSize() is -1, and the
  // halo would stay one pixel wide.
  const double reach = std::max(1.0, font.pixelSize() / 10.0);
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0, 200));
  // A wider ring needs more copies to close its gaps: 12-pixel text has a reach of 1.2 and gets 8,
  // 32-pixel text has 3.2 and gets 16.
  const int around = reach > 1.5 ? 16 : 8;
  for (int k = 0; k < around; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / around;
    painter.drawText(baseline + QPointF(reach * std::cos(angle), reach * std::sin(angle)), text);
  }
  painter.setPen(QColor(255, 255, 255));
  painter.drawText(baseline, text);
}

// Measures shared by the three drawing steps; paintOverlay replaces these defaults with values
// taken from the frame's height.
struct Layout {
  QSize size;
  int textPixels = 12;
  int margin = 8;
};

// The title's box at the top left (drawn), or an empty box.
QRectF drawTitle(QPainter& painter, const Layout& layout, const std::string& title) {
  if (title.empty()) return {};
  QFont font;
  // A 24th of the frame's height within limits: 45 pixels at 1080 rows, 14 at 240.
  font.setPixelSize(std::clamp(layout.size.height() / 24, 14, 56));
  font.setBold(true);
  // The title is one line: control characters as spaces, and no more of a
  // long text than the frame is wide.
  QString text = labelName(title, 200);
  const QFontMetricsF metrics(font);
  text = metrics.elidedText(text, Qt::ElideRight, layout.size.width() - 2.0 * layout.margin);
  // drawText places text by its baseline, so the ascent is added to put the letters' top at the
  // margin.
  const QPointF baseline(layout.margin, layout.margin + metrics.ascent());
  haloText(painter, baseline, text, font);
  // Measured from the shortened text, so labels may use the space to the right of a short title.
  return QRectF(layout.margin, layout.margin, metrics.horizontalAdvance(text), metrics.height());
}

// The legend of the rules not fixed, at the bottom right (drawn); its box.
QRectF drawLegend(QPainter& painter, const Layout& layout, const DynamicNetwork& model,
                  const NetworkPaintSettings& settings, const NodeLooks& looks) {
  QFont font;
  font.setPixelSize(layout.textPixels);
  const QFontMetricsF metrics(font);
  const double line = metrics.height() * 1.25;
  const double swatch = metrics.height() * 0.8;

  // The rows, measured first so that the box fits them.
  struct Row {
    // Group rows have a colour square before their text, Ramp is a gradient bar without text, and
    // Sizes has a small disc before its text and a large one after it.
    enum Kind { Heading, Group, Ramp, Sizes, Text } kind;
    QString text;
    QColor color;
  };
  std::vector<Row> rows;
  const NodeTable& table = model.nodeTable();
  if (settings.nodeColor == NodeColorRule::Group) {
    rows.push_back({Row::Heading, QStringLiteral("Colour: group"), {}});
    // looks.groups is sorted by node count, so the groups named are the largest: of 11 groups, 8
    // get a row and the next line reads "3 more".
    const size_t listed = std::min(kLegendGroups, looks.groups.size());
    for (size_t i = 0; i < listed; ++i) {
      const NodeLooks::Group& group = looks.groups[i];
      rows.push_back({Row::Group,
                      labelName(table.groupName(group.number), 28) +
                          QStringLiteral("  (%1)").arg(group.nodes),
                      qColorOf(group.color)});
    }
    if (looks.groups.size() > listed) {
      rows.push_back({Row::Text, QStringLiteral("\u2026 %1 more").arg(looks.groups.size() - listed), {}});
    }
    // Counted apart from the groups, so this row comes after the "more" line and does not use up
    // one of the named places.
    if (looks.ungrouped > 0) {
      rows.push_back({Row::Group, QStringLiteral("no group  (%1)").arg(looks.ungrouped),
                      qColorOf(groupColor(-1))});
    }
  } else if (settings.nodeColor == NodeColorRule::Recency) {
    rows.push_back({Row::Heading, QStringLiteral("Colour: time since last edge"), {}});
    rows.push_back({Row::Ramp, {}, {}});
    // The middle text stands for half the span: a span of 604800 s gives "now", "3.5 d" and "1 w
    // or more". A span of 0 has no scale to label, so words take its place.
    rows.push_back({Row::Text,
                    looks.recencySpan > 0.0
                        ? QStringLiteral("now      %1      %2 or more")
                              .arg(spanText(looks.recencySpan / 2.0), spanText(looks.recencySpan))
                        : QStringLiteral("latest stamp  \u2026  seen before"),
                    {}});
  }
  if (settings.nodeSize == NodeSizeRule::Activity) {
    rows.push_back({Row::Heading, QStringLiteral("Area: active edges"), {}});
    rows.push_back({Row::Sizes,
                    QStringLiteral("0  \u2026  %1").arg(looks.activity.mostActiveEdges), {}});
  }
  if (rows.empty()) return {};

  // Capped at two text rows so that a large maximum point size cannot blow up the legend; beyond
  // that the disc no longer shows the true size.
  const double largest = std::min(static_cast<double>(settings.maxPointSize), line * 2.0);
  double width = 0.0;
  double height = 0.0;
  for (const Row& row : rows) {
    double w = metrics.horizontalAdvance(row.text);
    double h = line;
    if (row.kind == Row::Group) w += swatch + 6.0;
    if (row.kind == Row::Ramp) w = std::max(w, 12.0 * swatch);
    if (row.kind == Row::Sizes) {
      // The 12 is the two gaps of 6 pixels, one on each side of the text, that the drawing pass
      // leaves between the discs and the text.
      w += largest + settings.pointSize + 12.0;
      h = std::max(line, largest + 4.0);
    }
    width = std::max(width, w);
    height += h;
  }
  const double padding = layout.textPixels * 0.6;
  // Placed from its bottom right corner, so a longer legend grows up and to the left while its
  // distance from the frame's edges stays the same.
  QRectF box(layout.size.width() - layout.margin - width - 2 * padding,
             layout.size.height() - layout.margin - height - 2 * padding, width + 2 * padding,
             height + 2 * padding);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 180));
  painter.drawRoundedRect(box, padding / 2, padding / 2);

  double y = box.top() + padding;
  const double left = box.left() + padding;
  for (const Row& row : rows) {
    double h = line;
    if (row.kind == Row::Sizes) h = std::max(line, largest + 4.0);
    const double middle = y + h / 2.0;
    // Centres the text on the row: with ascent 11 and descent 3 the baseline lies 4 below the
    // middle, and the letters reach 7 up and 7 down.
    const double baseline = middle + (metrics.ascent() - metrics.descent()) / 2.0;
    painter.setPen(row.kind == Row::Heading ? QColor(255, 255, 255) : QColor(220, 220, 220));
    painter.setFont(font);
    switch (row.kind) {
      case Row::Heading:
      case Row::Text:
        painter.drawText(QPointF(left, baseline), row.text);
        break;
      case Row::Group:
        painter.fillRect(QRectF(left, middle - swatch / 2, swatch, swatch), row.color);
        painter.drawText(QPointF(left + swatch + 6.0, baseline), row.text);
        break;
      case Row::Ramp: {
        QLinearGradient ramp(left, 0, left + width, 0);
        // Seventeen samples of the function that colours the nodes, with Qt blending between them,
        // so the bar follows the nodes' colours from now at the left to the oldest at the right.
        for (int i = 0; i <= 16; ++i) ramp.setColorAt(i / 16.0, qColorOf(recencyColor(i / 16.0)));
        painter.fillRect(QRectF(left, middle - swatch / 2, width, swatch), ramp);
        break;
      }
      case Row::Sizes: {
        const double small = settings.pointSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 200, 200));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QPointF(left + small / 2, middle), small / 2, small / 2);
        const double textLeft = left + small + 6.0;
        // Text is drawn with the pen, which the disc before it had switched off; the second disc
        // switches it off again.
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(QPointF(textLeft, baseline), row.text);
        const double bigLeft = textLeft + metrics.horizontalAdvance(row.text) + 6.0;
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(bigLeft + largest / 2, middle), largest / 2, largest / 2);
        break;
      }
    }
    y += h;
  }
  return box;
}

// Gives each of the busiest nodes four possible boxes, lets placeLabels pick among them, and draws
// those that found a place. settings.labels must be positive, as paintOverlay checks, since it is
// cast to an unsigned count.
void drawLabels(QPainter& painter, const Layout& layout, const DynamicNetwork& model,
                const NetworkPaintSettings& settings, const NodeLooks& looks,
                const std::vector<QRectF>& taken) {
  const std::vector<int32_t> busiest =
      busiestNodes(looks.activity, shownNodeMask(model), static_cast<size_t>(settings.labels));
  if (busiest.empty()) return;
  QFont font;
  font.setPixelSize(layout.textPixels);
  const QFontMetricsF metrics(font);
  const Rect bounds = settings.drawingBounds;
  const double width = layout.size.width();
  const double height = layout.size.height();
  // Boxes in pixels with y upwards, as the placement takes them; what is
  // drawn already (title, legend) comes first, so that no label covers it.
  std::vector<std::vector<LabelBox>> candidates;
  for (const QRectF& box : taken) {
    // A single candidate each, as these boxes cannot move. They shift the index of label i to
    // taken.size() + i, which the drawing loop below relies on.
    candidates.push_back({{static_cast<float>(box.left()), static_cast<float>(height - box.bottom()),
                           static_cast<float>(box.width()), static_cast<float>(box.height())}});
  }
  std::vector<QString> texts;
  const NodeTable& table = model.nodeTable();
  const double textHeight = metrics.height();
  for (const int32_t id : busiest) {
    const Node& node = model.nodes()[static_cast<size_t>(id)];
    // Maps the model rectangle to the whole frame: with an origin of -0.5, a width of 2 and 800
    // pixels, x = 0.5 lands on pixel 400.
    const double px = (static_cast<double>(node.x) - bounds.origin.x) / bounds.size.width * width;
    const double py = (static_cast<double>(node.y) - bounds.origin.y) / bounds.size.height * height;
    // The diameters are empty unless a size rule is on; then the node's own radius keeps the label
    // clear of its disc.
    const double radius =
        (looks.diameter.empty() ? settings.pointSize : looks.diameter[static_cast<size_t>(id)]) / 2.0;
    // The node table's label comes first; the model's own name for the node is used only when that
    // is empty.
    std::string_view name = table.labelOf(id);
    if (name.empty()) name = model.nameOf(id);
    const QString text = labelName(name);
    const double textWidth = metrics.horizontalAdvance(text);
    auto box = [&](double left, double bottom) {
      return LabelBox{static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(textWidth),
                      static_cast<float>(textHeight)};
    };
    // Right of the node, left of it, above it, below it.
    candidates.push_back({box(px + radius + 3.0, py - textHeight / 2.0),
                          box(px - radius - 3.0 - textWidth, py - textHeight / 2.0),
                          box(px - textWidth / 2.0, py + radius + 2.0),
                          box(px - textWidth / 2.0, py - radius - 2.0 - textHeight)});
    texts.push_back(text);
  }
  const std::vector<int> placed =
      placeLabels(candidates, static_cast<float>(width), static_cast<float>(height));
  for (size_t i = 0; i < texts.size(); ++i) {
    const int place = placed[taken.size() + i];
    // A negative place means that none of the four boxes was chosen, and the node goes without a
    // label.
    if (place < 0) continue;
    const LabelBox& box = candidates[taken.size() + i][static_cast<size_t>(place)];
    // Turns the box's bottom edge back to y downwards and lifts it by the descent: height 600,
    // box.y 100 and descent 3 put the baseline at 497.
    haloText(painter, QPointF(box.x, height - box.y - metrics.descent()), texts[i], font);
  }
}

}  // namespace

void paintOverlay(QPainter& painter, QSize size, const DynamicNetwork* model,
                  const NetworkPaintSettings& settings, const NodeLooks* given) {
  if (!model || !hasOverlay(settings) || size.isEmpty()) return;
  // Kept per thread so that its vectors' memory is reused from frame to frame; filled only when
  // the caller gives no looks.
  thread_local NodeLooks own;
  if (given == nullptr) computeNodeLooks(*model, settings, own);
  const NodeLooks& looks = given != nullptr ? *given : own;
  Layout layout;
  layout.size = size;
  // At 1080 rows the text is 22 pixels high and the margin 13.
  layout.textPixels = std::clamp(size.height() / 48, 11, 32);
  layout.margin = std::max(6, layout.textPixels / 2 + 2);
  // Fonts, pens, brushes and render hints change below; the matching restore gives the caller's
  // painter back as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  std::vector<QRectF> taken;
  const QRectF title = drawTitle(painter, layout, settings.title);
  if (!title.isEmpty()) taken.push_back(title);
  const QRectF legend = drawLegend(painter, layout, *model, settings, looks);
  if (!legend.isEmpty()) taken.push_back(legend);
  if (settings.labels > 0) drawLabels(painter, layout, *model, settings, looks, taken);
  painter.restore();
}

QImage overlayImage(QSize size, const DynamicNetwork* model, const NetworkPaintSettings& settings,
                    const NodeLooks* looks) {
  if (!model || !hasOverlay(settings) || size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGBA8888_Premultiplied);
  // A new QImage holds uninitialised memory, so it has to be cleared before anything is painted on
  // it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintOverlay(painter, size, model, settings, looks);
  return image;
}

void drawOverlayOnFrame(const QImage& overlay) {
  if (overlay.isNull()) return;
  const QImage upright = overlay.mirrored();  // OpenGL's rows go upwards
  // With a buffer bound here, glDrawPixels would read its pointer as an offset into that buffer
  // instead of the image's memory.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Counted in pixels of four bytes, not in bytes, so that any padding at the end of a row is
  // skipped.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(upright.bytesPerLine() / 4));
  glEnable(GL_BLEND);
  // The image's colours are already multiplied by their alpha; GL_SRC_ALPHA would multiply them
  // again and darken soft edges.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
  // Sets the raster position directly in window pixels, past the matrices, so the frame's
  // projection need not be changed.
  glWindowPos2i(0, 0);
  glDrawPixels(upright.width(), upright.height(), GL_RGBA, GL_UNSIGNED_BYTE, upright.constBits());
  glDisable(GL_BLEND);
  // Back to the default, or later pixel uploads in this context would step through their rows by
  // this image's width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void paintOverlayOnRgb(unsigned char* rgb, int width, int height, const DynamicNetwork* model,
                       const NetworkPaintSettings& settings, const NodeLooks* looks) {
  if (!model || !hasOverlay(settings) || width <= 0 || height <= 0) return;
  // Wraps the caller's bytes without a copy, so painting changes them in place; rgb must hold
  // width * 3 * height bytes. The row length is given because the rows are packed: 5 pixels take
  // 15 bytes, where Qt would otherwise assume 16.
  QImage frame(rgb, width, height, width * 3, QImage::Format_RGB888);
  QPainter painter(&frame);
  paintOverlay(painter, QSize(width, height), model, settings, looks);
}
