#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

// A colour well: a button that shows its colour as a swatch and, when
// pressed, opens a colour dialog (with the alpha channel) on that colour.
// Choosing a colour in the dialog stores it and emits colorChosen; setting
// the colour from code only shows it.
//
// The swatch shows the colour opaque in its left half and with its alpha
// over a checkerboard in its right half, so that a translucent colour is
// recognisable as such.
class ColorWell : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorWell(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  // Shows `color`; emits nothing.
  void setColor(const QColor& color);

  // The dialog while it is open (for tests and accessibility tools), else
  // null.
  QColorDialog* dialog() const { return dialog_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The user chose `color` in the dialog; color() already returns it.
  void colorChosen(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void openDialog();
  void choose(const QColor& color);

  QColor color_ = Qt::white;
  QColorDialog* dialog_ = nullptr;
};
