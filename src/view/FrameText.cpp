#include "view/FrameText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

#include "platform/TimeText.h"

std::string clockText(double time, const TimeZone& zone, bool naming) {
  return dateTimeText(time, zone, naming).value_or(std::string());
}

void drawClockText(uint8_t* rgb, int width, int height, const std::string& text, int stride) {
  if (text.empty() || width <= 0 || height <= 0) return;
  QImage frame(rgb, width, height, stride > 0 ? stride : width * 3, QImage::Format_RGB888);
  QPainter painter(&frame);
  // A fixed-width face, so that the box keeps its width as the digits
  // change; about a fortieth of the frame's height, within bounds that
  // stay legible on small frames and modest on large ones.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(std::clamp(height / 40, 11, 48));
  painter.setFont(font);
  const QString label = QString::fromStdString(text);
  const QFontMetrics metrics(font);
  const int margin = std::max(2, font.pixelSize() / 2);
  const int padding = std::max(1, font.pixelSize() / 4);
  const QRect textBox(margin + padding, height - margin - padding - metrics.height(),
                      metrics.horizontalAdvance(label), metrics.height());
  painter.fillRect(textBox.adjusted(-padding, -padding, padding, padding), QColor(0, 0, 0, 170));
  painter.setPen(QColor(235, 235, 235));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, label);
}

