#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string_view>

class QLabel;
class QPainter;
class QWidget;

// The label at the view's top-right corner that shows the picked node's
// name: white bold text on translucent black, right-aligned, plain text.

// A new, empty name label on `view`, 250 by 20, not yet placed.
QLabel* makeNameLabel(QWidget* view);

// The name label's place in the view, from the view's geometry in its parent
// and the parent's height. The label's frame is 250 by 20 with its
// bottom-left corner at (x + width - 250, y + height - 20) in coordinates
// with the origin at the bottom-left, where (x, y) is the view's origin
// measured from the bottom-left of its parent: the top-right corner of a
// view whose origin is (0, 0), shifted by the origin otherwise. Widget
// coordinates have the origin at the top-left, hence the flip.
QRect nameLabelGeometry(const QRect& geometry, int parentHeight);

// A node's name as the label shows it: its bytes up to the first zero byte,
// as UTF-8 (bytes that do not form UTF-8 show as replacement characters),
// cut as view/NameText.h cuts a name shown.
QString nameLabelText(std::string_view name);
// The label's tooltip for that name: empty when the label shows it whole,
// else as much more of it as a tooltip shows.
QString nameLabelToolTip(std::string_view name);

// What a frame paints of the label over the network, copied from the label
// (so that another thread can paint it): its box, background and text
// colours, font, margin, alignment and text; nothing while it is hidden.
struct NameLabelPicture {
  bool visible = false;
  QRect box;
  QColor background;
  QColor textColor;
  QFont font;
  int margin = 0;
  int alignment = 0;
  QString text;
};
NameLabelPicture nameLabelPicture(const QLabel& label);
// As the label paints itself: its background colour over the frame, then
// its text in its font, colour and alignment, on one line.
void paintNameLabel(QPainter& painter, const NameLabelPicture& label);
