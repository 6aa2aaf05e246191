#pragma once

#include <QWidget>
#include <optional>

#include "app/Timeline.h"
#include "app/TimelineAxis.h"

// The strip under the view: the records of each time bucket over the
// data's range as bars, the current time as a line across them, the time
// window as a band ending at it, a date axis under the bars, the bucket's
// date range as the tooltip under the pointer. A press or a drag asks to
// seek to the start of the bucket under the pointer; Shift and a drag asks
// for the period dragged over as the window.
//
// It only shows and asks: the window recounts it after each load
// (setBuckets), moves its mark every frame (setCurrentTime) and does the
// seeking.
class TimelineStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineStrip(QWidget* parent = nullptr);

  const TimelineBuckets& buckets() const { return buckets_; }
  void setBuckets(TimelineBuckets buckets);
  double currentTime() const { return currentTime_; }
  void setCurrentTime(double time);
  // The zone the tooltip's dates are shown in (the local zone as it stands
  // until set), and whether they name it.
  void setDateZone(const TimeZone& zone, bool naming);
  // With an origin, the tooltip shows times as elapsed since it
  // ("day 9 08:34:16") instead of as dates.
  void setElapsedOrigin(std::optional<double> origin);
  // The time window's length (0: none, the latest stamp; infinity: all so
  // far), shown as a band ending at the current time.
  double windowLength() const { return windowLength_; }
  void setWindowLength(double seconds);
  // The axis's ticks as drawn at the strip's width now.
  const std::vector<TimelineTick>& ticks() const;
  // The time at pixel column x, on the continuous scale of the range.
  double timeAt(int x) const;
  // The pixel column of a time.
  int xOf(double time) const;

  // The bucket under x (widget pixels), or -1 when there is none; and the
  // pixel column at the middle of a bucket.
  int bucketAt(int x) const;
  int bucketCentre(int bucket) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // Pressed or dragged over a bucket: the time it begins.
  void seekRequested(double time);
  // The strip's width changed: the buckets may be recounted to it.
  void widthChanged(int width);
  // Shift and a drag over [start, end]: that period as the window.
  void windowChosen(double start, double end);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void seekAt(int x);

  QString dateText(double time) const;

  TimelineBuckets buckets_;
  std::optional<TimeZone> dateZone_;
  bool namingZone_ = false;
  std::optional<double> elapsedOrigin_;
  double currentTime_ = 0.0;
  int lastSoughtBucket_ = -1;
  double windowLength_ = 0.0;
  // A Shift+drag in progress: the pixel columns it runs between.
  std::optional<int> brushFrom_;
  int brushTo_ = 0;
  mutable std::vector<TimelineTick> ticks_;
  mutable bool ticksValid_ = false;
};
