/*
 * Holds one colour and shows it three ways: setColor refreshes the tooltip, the accessible
 * description and the swatch together. A click opens at most one dialog without blocking.
 * Accepting it leads to choose, which stores the colour before emitting, so a slot that reads
 * color() sees the new value.
 */
#include "platform/qt/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Three significant digits per channel: 128 of 255 reads 0.502.
QString describe(const QColor& color) {
  float red = 0, green = 0, blue = 0, alpha = 0;
  color.getRgbF(&red, &green, &blue, &alpha);
  return QStringLiteral("red %1, green %2, blue %3, alpha %4")
      .arg(double(red), 0, 'g', 3)
      .arg(double(green), 0, 'g', 3)
      .arg(double(blue), 0, 'g', 3)
      .arg(double(alpha), 0, 'g', 3);
}

}  // namespace

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
  // In a QDialog, push buttons are auto-default, so Enter could otherwise open the colour dialog.
  setAutoDefault(false);
  // Fills the tooltip and description for the initial colour too.
  setColor(color_);
  connect(this, &QPushButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color) {
  color_ = color;
  setToolTip(describe(color_));
  setAccessibleDescription(describe(color_));
  update();
}

QSize ColorWell::sizeHint() const { return QSize(64, 26); }

QSize ColorWell::minimumSizeHint() const { return QSize(40, 22); }

void ColorWell::openDialog() {
  if (dialog_ != nullptr) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  // Our own dialog rather than the desktop's, since not every desktop's
  // dialog offers the alpha channel. Window-modal and not blocking: the
  // animation goes on while the user picks.
  // The options come before the colour: a dialog without the alpha channel
  // would drop the colour's alpha.
  dialog_ = new QColorDialog(this);
  dialog_->setOption(QColorDialog::ShowAlphaChannel);
  dialog_->setOption(QColorDialog::DontUseNativeDialog);
  dialog_->setCurrentColor(color_);
  dialog_->setWindowTitle(accessibleName().isEmpty() ? tr("Colour") : accessibleName());
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // colorSelected comes only on acceptance; cancelling leaves the colour alone.
  connect(dialog_, &QColorDialog::colorSelected, this, &ColorWell::choose);
  // Closing deletes the dialog, so without this reset the next click would raise a dead object.
  connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->show();
}

void ColorWell::choose(const QColor& color) {
  setColor(color);
  emit colorChosen(color_);
}

void ColorWell::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);

  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const QRect swatch = contents.adjusted(2, 2, -2, -2);
  if (swatch.width() <= 0 || swatch.height() <= 0) return;

  QPainter painter(this);
  const QRect left(swatch.left(), swatch.top(), swatch.width() / 2, swatch.height());
  // Takes the odd pixel: a swatch 41 wide splits into 20 and 21.
  const QRect right(left.right() + 1, swatch.top(), swatch.width() - left.width(),
                    swatch.height());

  QColor opaque = color_;
  opaque.setAlphaF(1.0f);
  painter.fillRect(left, opaque);

  // A checkerboard under the translucent half.
  const int cell = 4;
  painter.save();
  // Cells start inside the half but may reach past it, so the clip trims them; restore lifts it
  // before the outline goes round both halves.
  painter.setClipRect(right);
  for (int y = right.top(); y <= right.bottom(); y += cell) {
    for (int x = right.left(); x <= right.right(); x += cell) {
      // Odd column plus row is grey: cell (1,0) is, (1,1) is not.
      const bool dark = (((x - right.left()) / cell) + ((y - right.top()) / cell)) % 2 != 0;
      painter.fillRect(QRect(x, y, cell, cell), dark ? QColor(153, 153, 153) : Qt::white);
    }
  }
  painter.restore();
  painter.fillRect(right, color_);

  painter.setPen(palette().color(QPalette::Dark));
  // A one-pixel outline covers one pixel more than its rectangle's size, hence the -1.
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
