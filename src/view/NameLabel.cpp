/*
 * Builds the name label, works out its place and its text, and copies its look into a picture that
 * can be painted without the widget. The QLabel's own palette, font and alignment are the source:
 * nameLabelPicture reads them and paintNameLabel repeats them with a painter. The text and the
 * tooltip share one cut at the first zero byte, so they agree on where a name ends.
 */
#include "view/NameLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "view/NameText.h"

namespace {

constexpr int kLabelWidth = 250;
constexpr int kLabelHeight = 20;

}  // namespace

// The label is a child of `view`, which deletes it.
QLabel* makeNameLabel(QWidget* view) {
  // Plain text only: a name is never read as markup. Like a text field that
  // is only made not editable, its text can be selected (and copied); a
  // press on the label selects, it picks no node.
  auto* label = new QLabel(view);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f));
  palette.setColor(QPalette::Text, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f));
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.4f));
  label->setPalette(palette);
  QFont font = QApplication::font();
  font.setBold(true);
  font.setPointSizeF(10.0);
  label->setFont(font);
  // Without this the translucent Window colour would not be filled in behind the text.
  label->setAutoFillBackground(true);
  label->setFrameShape(QFrame::NoFrame);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->resize(kLabelWidth, kLabelHeight);
  return label;
}

// For a view of 800 by 600 at (0, 0) in a parent 600 high, labelX is 800 - 250 = 550,
// labelBottomUp is 600 - 20 = 580 and labelTopDown is 600 - (580 + 20) = 0.
QRect nameLabelGeometry(const QRect& geometry, int parentHeight) {
  const float frameX = static_cast<float>(geometry.x());
  const float frameY = static_cast<float>(parentHeight - (geometry.y() + geometry.height()));
  const float frameWidth = static_cast<float>(geometry.width());
  const float frameHeight = static_cast<float>(geometry.height());
  const float labelX = (frameX + frameWidth) - static_cast<float>(kLabelWidth);
  const float labelBottomUp = (frameY + frameHeight) - static_cast<float>(kLabelHeight);
  const float labelTopDown = frameHeight - (labelBottomUp + static_cast<float>(kLabelHeight));
  return QRect(qRound(labelX), qRound(labelTopDown), kLabelWidth, kLabelHeight);
}

namespace {

// Without a zero byte find gives npos, and substr then keeps the whole name.
std::string_view beforeZeroByte(std::string_view name) { return name.substr(0, name.find('\0')); }

}  // namespace

QString nameLabelText(std::string_view name) { return shownName(beforeZeroByte(name)); }

QString nameLabelToolTip(std::string_view name) {
  const std::string_view shown = beforeZeroByte(name);
  // Tested on the part before the zero byte, so bytes after it never bring up a tooltip.
  return nameIsCut(shown) ? nameToolTip(shown) : QString();
}

NameLabelPicture nameLabelPicture(const QLabel& label) {
  NameLabelPicture picture;
  picture.visible = label.isVisible();
  // A hidden label leaves the other fields at their defaults, which paintNameLabel does not read.
  if (!picture.visible) return picture;
  picture.box = label.geometry();
  picture.background = label.palette().color(QPalette::Window);
  picture.textColor = label.palette().color(QPalette::WindowText);
  picture.font = label.font();
  picture.margin = label.margin();
  picture.alignment = static_cast<int>(label.alignment());
  picture.text = label.text();
  return picture;
}

void paintNameLabel(QPainter& painter, const NameLabelPicture& label) {
  if (!label.visible) return;
  painter.fillRect(label.box, label.background);
  // An empty text still leaves the background box painted.
  if (label.text.isEmpty()) return;
  painter.setFont(label.font);
  painter.setPen(label.textColor);
  painter.drawText(label.box.adjusted(label.margin, label.margin, -label.margin, -label.margin),
                   label.alignment | Qt::TextSingleLine, label.text);
}
