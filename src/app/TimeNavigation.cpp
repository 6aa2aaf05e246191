#include "app/TimeNavigation.h"

#include <QLabel>
#include <QShortcut>
#include <cmath>
#include <limits>

#include "app/Timeline.h"
#include "app/TimelineStrip.h"
#include "model/DynamicNetwork.h"
#include "model/TimeWindow.h"
#include "platform/TimeText.h"
#include "view/DynamicNetworkOpenGLView.h"

TimeNavigation::TimeNavigation(DynamicNetworkOpenGLView* view, TimelineStrip* timeline, QLabel* readout,
                               QObject* parent)
    : QObject(parent), view_(view), timeline_(timeline), readout_(readout), zone_(TimeZone::local()) {
  // Clicking the view or the timeline gives it the keyboard, for these keys
  // (the view's own keys too); the text fields keep theirs.
  if (view_->focusPolicy() == Qt::NoFocus) view_->setFocusPolicy(Qt::ClickFocus);
  const struct {
    Qt::Key key;
    void (TimeNavigation::*seek)();
  } keys[] = {
      {Qt::Key_Left, &TimeNavigation::seekPreviousTimeStamp},
      {Qt::Key_Right, &TimeNavigation::seekNextTimeStamp},
      {Qt::Key_Home, &TimeNavigation::seekFirstTimeStamp},
      {Qt::Key_End, &TimeNavigation::seekLastTimeStamp},
  };
  for (QWidget* widget : {static_cast<QWidget*>(view_), static_cast<QWidget*>(timeline_)}) {
    for (const auto& key : keys) {
      auto* shortcut = new QShortcut(QKeySequence(key.key), widget);
      shortcut->setContext(Qt::WidgetShortcut);
      connect(shortcut, &QShortcut::activated, this, key.seek);
    }
  }
  connect(view_, &DynamicNetworkOpenGLView::frameDrawn, this, [this] { updateReadout(); });
  connect(timeline_, &TimelineStrip::seekRequested, this, [this](double time) { seekTo(time); });
}

const DynamicNetwork* TimeNavigation::model() const { return view_->model(); }

bool TimeNavigation::hasRecords() const { return model() != nullptr && !model()->data().empty(); }

void TimeNavigation::seekTo(double time) {
  if (!hasRecords()) return;
  view_->setTime(time);
  view_->update();
  updateReadout();
}

void TimeNavigation::seekPreviousTimeStamp() {
  if (!hasRecords()) return;
  const double time = model()->time();
  // The latest time stamp before the current time, if any.
  const EdgeStore& data = model()->data();
  const EdgeRange before = latestStampRange(data, std::nextafter(time, -std::numeric_limits<double>::infinity()));
  if (!before.empty() && data.edges()[before.first].time < time) seekTo(data.edges()[before.first].time);
}

void TimeNavigation::seekNextTimeStamp() {
  if (!hasRecords()) return;
  const double next = model()->nextTimeInterval();
  if (next > model()->time()) seekTo(next);  // at the last stamp, nothing is later
}

void TimeNavigation::seekFirstTimeStamp() {
  if (hasRecords()) seekTo(model()->minTime());
}

void TimeNavigation::seekLastTimeStamp() {
  if (hasRecords()) seekTo(model()->maxTime());
}

void TimeNavigation::setDateZone(const TimeZone& zone, bool naming) {
  zone_ = zone;
  naming_ = naming;
  timeline_->setDateZone(zone_, naming_);
  // The readout keeps one width while its text changes with every frame:
  // following the text, it was laid out a frame late (its last letters cut
  // off) and pushed the node finder back and forth. A zone named takes
  // room for its abbreviation.
  const QString widest = naming_ ? QStringLiteral("8888-88-88 88:88:88 +8888   8888888 active edges")
                                 : QStringLiteral("8888-88-88 88:88:88   8888888 active edges");
  readout_->setMinimumWidth(readout_->fontMetrics().horizontalAdvance(widest) + readout_->contentsMargins().left() +
                            readout_->contentsMargins().right() + 8);
  readoutValid_ = false;
  updateReadout();
  timeline_->update();
}

void TimeNavigation::dataSetChanged() {
  if (!hasRecords()) {
    timeline_->setBuckets(TimelineBuckets());
  } else {
    // Once per load: a bucket per pixel column the strip has now (it is
    // stretched when it grows), counted by bisection of the store, which is
    // in time order: a pass over every edge of a big data set would hold up
    // the window at the end of its load.
    const DynamicNetwork& data = *model();
    timeline_->setBuckets(countRecordsInOrder(data.data().edges(), data.minTime(), data.maxTime(),
                                              timelineBucketCount(timeline_->width()),
                                              [](const RecordEdge& edge) { return edge.time; }));
    timeline_->setCurrentTime(data.time());
  }
  readoutValid_ = false;
  updateReadout();
}

void TimeNavigation::updateReadout() {
  const DynamicNetwork* data = model();
  if (data == nullptr || !data->path()) {
    readout_->setText(QStringLiteral("No data set"));
    return;
  }
  if (data->data().empty()) {
    readout_->setText(QStringLiteral("No records"));
    return;
  }
  const double time = data->time();
  if (readoutValid_ && time == readoutTime_) return;
  readoutTime_ = time;
  readoutValid_ = true;
  // The edges of the window at the current time, as the nodes' lists hold
  // them.
  const auto active = static_cast<long long>(latestStampRange(data->data(), time).size());
  readout_->setText(QStringLiteral("%1   %2 active edge%3")
                        .arg(QString::fromStdString(localDateTimeText(time, zone_, naming_)))
                        .arg(active)
                        .arg(active == 1 ? QString() : QStringLiteral("s")));
  timeline_->setCurrentTime(time);
}
