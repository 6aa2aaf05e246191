/*
 * Draws the record counts as a bar strip with a date axis, and turns mouse input into requests
 * sent as signals. The setters store what is to be shown, paintEvent draws it from that state, and
 * the mouse handlers emit seekRequested or windowChosen without moving the current time or the
 * window themselves. Buckets map to pixels by integer proportion, while times map through timeAt
 * and xOf on a continuous scale. The ticks are cached and rebuilt on the next use after the
 * buckets, zone, origin or width change.
 */
#include "app/TimelineStrip.h"

#include "platform/ElapsedTimeText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent) {
  // Reached by a click (its keys then work), not by Tab: the panel's tab
  // order stays the panel's.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  // Qt then does not clear the background first, so paintEvent has to fill the whole widget
  // itself, which it does before anything else.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(QStringLiteral("Records over time; click or drag to go there, Shift+drag to choose the time window"));
}

// The zone decides both where ticks fall and what they say, so the cached ones are discarded.
void TimelineStrip::setDateZone(const TimeZone& zone, bool naming) {
  dateZone_ = zone;
  namingZone_ = naming;
  ticksValid_ = false;
}

void TimelineStrip::setElapsedOrigin(std::optional<double> origin) {
  elapsedOrigin_ = origin;
  ticksValid_ = false;
}

void TimelineStrip::setWindowLength(double seconds) {
  if (seconds == windowLength_) return;
  windowLength_ = seconds;
  update();
}

// Rebuilds the cache from a const method, which is why ticks_ and ticksValid_ are mutable.
// Whatever feeds the call below must clear ticksValid_ when it changes, or the old ticks stay.
const std::vector<TimelineTick>& TimelineStrip::ticks() const {
  if (!ticksValid_) {
    ticks_ = buckets_.bucketCount() == 0
                 ? std::vector<TimelineTick>()
                 : timelineTicks(buckets_.minTime(), buckets_.maxTime(), width(),
                                 dateZone_ ? *dateZone_ : TimeZone::local(), elapsedOrigin_);
    ticksValid_ = true;
  }
  return ticks_;
}

// x may equal width(), which gives maxTime exactly, so a drag to the right edge can include the
// end of the range. For a range of 0 to 1000 s on 400 pixels, x = 100 gives 250 s.
double TimelineStrip::timeAt(int x) const {
  const double span = buckets_.maxTime() - buckets_.minTime();
  if (width() <= 0) return buckets_.minTime();
  const double fraction = static_cast<double>(std::clamp(x, 0, width())) / static_cast<double>(width());
  return buckets_.minTime() + span * fraction;
}

int TimelineStrip::xOf(double time) const {
  const double span = buckets_.maxTime() - buckets_.minTime();
  // A range of a single instant would divide by zero, so all times go to column 0.
  if (!(span > 0.0)) return 0;
  // Times outside the range land on the nearest edge. maxTime gives width(), one past the last
  // column.
  const double fraction = std::clamp((time - buckets_.minTime()) / span, 0.0, 1.0);
  return static_cast<int>(std::lround(fraction * static_cast<double>(width())));
}

QString TimelineStrip::dateText(double time) const {
  // An elapsed origin takes precedence over the zone.
  if (elapsedOrigin_) return QString::fromStdString(elapsedTimeText(time - *elapsedOrigin_).value_or("-"));
  return QString::fromStdString(dateZone_ ? localDateTimeText(time, *dateZone_, namingZone_)
                                          : localDateTimeText(time));
}

namespace {
// The axis's room under the bars: its tick marks and labels.
constexpr int kAxisHeight = 14;
}  // namespace

QSize TimelineStrip::sizeHint() const { return {400, 40 + kAxisHeight}; }
QSize TimelineStrip::minimumSizeHint() const { return {40, 28 + kAxisHeight}; }

void TimelineStrip::setBuckets(TimelineBuckets buckets) {
  buckets_ = std::move(buckets);
  // The remembered index belongs to the old buckets; kept, it could suppress a seek to a different
  // time in the new ones.
  lastSoughtBucket_ = -1;
  ticksValid_ = false;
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
  // The product is taken in 64 bits so that it cannot overflow. With 200 buckets on 800 pixels, x
  // = 401 gives 401 * 200 / 800 = 100.
  const int bucket = static_cast<int>(static_cast<int64_t>(std::clamp(x, 0, width() - 1)) * count / width());
  return std::clamp(bucket, 0, count - 1);
}

int TimelineStrip::bucketCentre(int bucket) const {
  const int count = std::max(buckets_.bucketCount(), 1);
  // Doubling both sides keeps the half bucket in integers: bucket 0 of 200 on 800 pixels gives 1 *
  // 800 / 400 = 2.
  return static_cast<int>((static_cast<int64_t>(2 * bucket + 1) * width()) / (2 * count));
}

void TimelineStrip::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect whole = rect();
  painter.fillRect(whole, QColor(24, 24, 28));
  const int count = buckets_.bucketCount();
  if (count == 0 || whole.width() <= 0) return;
  // The bars above, the axis below them.
  const QRect area(whole.left(), whole.top(), whole.width(), std::max(1, whole.height() - kAxisHeight));

  // The window: a band over the period from the start of the window to
  // the current time, under the bars.
  if (windowLength_ > 0.0) {
    // An infinite window starts at the first time of the data. A finite one may start before it,
    // and xOf then clamps the band to the left edge.
    const double start = std::isinf(windowLength_) ? buckets_.minTime() : currentTime_ - windowLength_;
    const int left = xOf(start);
    const int right = xOf(currentTime_);
    if (right > left) painter.fillRect(QRect(left, area.top(), right - left, area.height()), QColor(255, 200, 40, 55));
  }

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
    // Computed as the next bucket's left edge, so neighbours meet without gaps: 3 buckets on 400
    // pixels run 0 to 133, 133 to 266 and 266 to 400. With more buckets than pixels the two edges
    // can coincide, and the bar is then widened to one pixel.
    const int right = static_cast<int>(static_cast<int64_t>(bucket + 1) * area.width() / count);
    const int height = std::max(1, static_cast<int>(std::lround(barsHeight * (static_cast<double>(records) / peak))));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    painter.drawRect(left, area.bottom() + 1 - height, std::max(1, right - left), height);
  }

  // The period a Shift+drag is choosing.
  if (brushFrom_) {
    // The drag may run leftwards, so the ends are put in order first.
    const int left = std::min(*brushFrom_, brushTo_);
    const int right = std::max(*brushFrom_, brushTo_);
    painter.fillRect(QRect(left, area.top(), std::max(1, right - left), area.height()), QColor(255, 255, 255, 60));
  }

  // The current time, as a bright line over the bucket that holds it.
  const int current = buckets_.bucketOf(currentTime_);
  if (current >= 0) {
    const int x = static_cast<int>(static_cast<int64_t>(current) * area.width() / count);
    // At least 3 pixels wide, so the mark stays visible where buckets are narrow.
    const int w = std::max(3, static_cast<int>(static_cast<int64_t>(current + 1) * area.width() / count) - x);
    painter.fillRect(QRect(x, area.top(), w, area.height()), QColor(255, 200, 40));
  }

  // The axis: a short mark and a label at each tick, a label left out
  // where it would run off the strip's end.
  QFont font = painter.font();
  font.setPixelSize(kAxisHeight - 3);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int axisTop = area.bottom() + 1;
  for (const TimelineTick& tick : ticks()) {
    const int x = xOf(tick.time);
    painter.fillRect(QRect(x, axisTop, 1, 3), QColor(160, 160, 170));
    const QString text = QString::fromStdString(tick.label);
    const int textWidth = metrics.horizontalAdvance(text);
    // Only the label is skipped; the tick's mark is already drawn.
    if (x + 3 + textWidth > whole.right()) continue;
    painter.setPen(QColor(170, 170, 180));
    painter.drawText(QPoint(x + 3, whole.bottom() - 1), text);
    painter.setPen(Qt::NoPen);
  }
  if (hasFocus()) {
    painter.setPen(QColor(255, 255, 255, 90));
    painter.setBrush(Qt::NoBrush);
    // A pen outline extends one pixel past the rectangle's width and height, so it is shrunk to
    // keep the right and bottom edges inside the widget.
    painter.drawRect(whole.adjusted(0, 0, -1, -1));
  }
}

void TimelineStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Lets a new press seek again even in the bucket sought last.
  lastSoughtBucket_ = -1;
  const int x = qRound(event->position().x());
  if (event->modifiers() & Qt::ShiftModifier) {
    // A set brushFrom_ is what marks the drag as choosing a window. Moves and the release test it
    // and not the Shift key, so letting go of Shift midway changes nothing.
    brushFrom_ = x;
    brushTo_ = x;
    update();
    return;
  }
  seekAt(x);
}

void TimelineStrip::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking is on, so moves also arrive with no button held; those must not seek.
  if (!(event->buttons() & Qt::LeftButton)) return;
  const int x = qRound(event->position().x());
  if (brushFrom_) {
    brushTo_ = std::clamp(x, 0, width());
    update();
    return;
  }
  seekAt(x);
}

void TimelineStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !brushFrom_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const int from = std::clamp(*brushFrom_, 0, width());
  const int to = std::clamp(qRound(event->position().x()), 0, width());
  // Cleared before the signal, since a directly connected slot runs inside the emit and should
  // find the drag finished.
  brushFrom_.reset();
  update();
  // A Shift+click with no drag chooses nothing.
  if (from == to || buckets_.bucketCount() == 0) return;
  // Ordered so that a drag from right to left also gives start before end.
  emit windowChosen(timeAt(std::min(from, to)), timeAt(std::max(from, to)));
}

void TimelineStrip::seekAt(int x) {
  const int bucket = bucketAt(x);
  // A drag seeks once per bucket it enters, not once per pixel moved.
  if (bucket < 0 || bucket == lastSoughtBucket_) return;
  // Recorded before the emit: if a slot calls setBuckets, its reset to -1 then stands.
  lastSoughtBucket_ = bucket;
  emit seekRequested(buckets_.bucketStart(bucket));
}

void TimelineStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Tick spacing depends on the width. The cache is dropped before the signal, so a slot that asks
  // for ticks() gets them for the new width.
  ticksValid_ = false;
  emit widthChanged(width());
}

bool TimelineStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int bucket = bucketAt(help->pos().x());
    if (bucket < 0) {
      // With no buckets to describe, the widget's general tooltip is shown instead.
      QToolTip::showText(help->globalPos(), toolTip(), this);
    } else {
      const uint64_t records = buckets_.count(bucket);
      // The dates fill %1 and %2 in one call, and each later arg() fills the lowest marker left.
      // The last adds the plural: "1 record", but "0 records" and "2 records".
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
