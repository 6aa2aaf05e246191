#include "app/TimelineStrip.h"

#include "platform/ElapsedTimeText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent) {
  // Reached by a click (its keys then work), not by Tab: the panel's tab
  // order stays the panel's.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(QStringLiteral("Records over time; click or drag to go there"));
}

void TimelineStrip::setDateZone(const TimeZone& zone, bool naming) {
  dateZone_ = zone;
  namingZone_ = naming;
}

QString TimelineStrip::dateText(double time) const {
  if (elapsedOrigin_) return QString::fromStdString(elapsedTimeText(time - *elapsedOrigin_).value_or("-"));
  return QString::fromStdString(dateZone_ ? localDateTimeText(time, *dateZone_, namingZone_)
                                          : localDateTimeText(time));
}

QSize TimelineStrip::sizeHint() const { return {400, 40}; }
QSize TimelineStrip::minimumSizeHint() const { return {40, 28}; }

void TimelineStrip::setBuckets(TimelineBuckets buckets) {
  buckets_ = std::move(buckets);
  lastSoughtBucket_ = -1;
  update();
}

void TimelineStrip::setCurrentTime(double time) {
  if (time == currentTime_) return;
  currentTime_ = time;
  update();
}

int TimelineStrip::bucketAt(int x) const {
  const int count = buckets_.bucketCount();
  if (count == 0 || width() <= 0) return -1;
  const int bucket = static_cast<int>(static_cast<int64_t>(std::clamp(x, 0, width() - 1)) * count / width());
  return std::clamp(bucket, 0, count - 1);
}

int TimelineStrip::bucketCentre(int bucket) const {
  const int count = std::max(buckets_.bucketCount(), 1);
  return static_cast<int>((static_cast<int64_t>(2 * bucket + 1) * width()) / (2 * count));
}

void TimelineStrip::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = rect();
  painter.fillRect(area, QColor(24, 24, 28));
  const int count = buckets_.bucketCount();
  if (count == 0 || area.width() <= 0) return;

  // Bars from the bottom, the tallest reaching the top; a bucket with any
  // record shows at least one pixel.
  const double peak = static_cast<double>(std::max<uint64_t>(buckets_.peak(), 1));
  const int barsHeight = area.height() - 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(90, 150, 220));
  for (int bucket = 0; bucket < count; ++bucket) {
    const uint64_t records = buckets_.count(bucket);
    if (records == 0) continue;
    const int left = static_cast<int>(static_cast<int64_t>(bucket) * area.width() / count);
    const int right = static_cast<int>(static_cast<int64_t>(bucket + 1) * area.width() / count);
    const int height = std::max(1, static_cast<int>(std::lround(barsHeight * (static_cast<double>(records) / peak))));
    painter.drawRect(left, area.bottom() + 1 - height, std::max(1, right - left), height);
  }

  // The current time, as a bright line over the bucket that holds it.
  const int current = buckets_.bucketOf(currentTime_);
  if (current >= 0) {
    const int x = static_cast<int>(static_cast<int64_t>(current) * area.width() / count);
    const int w = std::max(3, static_cast<int>(static_cast<int64_t>(current + 1) * area.width() / count) - x);
    painter.fillRect(QRect(x, area.top(), w, area.height()), QColor(255, 200, 40));
  }
  if (hasFocus()) {
    painter.setPen(QColor(255, 255, 255, 90));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
  }
}

void TimelineStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  lastSoughtBucket_ = -1;
  seekAt(qRound(event->position().x()));
}

void TimelineStrip::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) seekAt(qRound(event->position().x()));
}

void TimelineStrip::seekAt(int x) {
  const int bucket = bucketAt(x);
  // A drag seeks once per bucket it enters, not once per pixel moved.
  if (bucket < 0 || bucket == lastSoughtBucket_) return;
  lastSoughtBucket_ = bucket;
  emit seekRequested(buckets_.bucketStart(bucket));
}

void TimelineStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit widthChanged(width());
}

bool TimelineStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int bucket = bucketAt(help->pos().x());
    if (bucket < 0) {
      QToolTip::showText(help->globalPos(), toolTip(), this);
    } else {
      const uint64_t records = buckets_.count(bucket);
      QToolTip::showText(help->globalPos(),
                         QStringLiteral("%1 – %2\n%3 record%4")
                             .arg(dateText(buckets_.bucketStart(bucket)), dateText(buckets_.bucketEnd(bucket)))
                             .arg(records)
                             .arg(records == 1 ? QString() : QStringLiteral("s")),
                         this);
    }
    return true;
  }
  return QWidget::event(event);
}
