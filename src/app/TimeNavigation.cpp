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
  // A bucket per pixel column as the strip is now: counted again when its
  // width changes the count.
  connect(timeline_, &TimelineStrip::widthChanged, this, [this](int width) {
    if (hasRecords() && timelineBucketCount(width) != timeline_->buckets().bucketCount()) countBuckets();
  });
}

void TimeNavigation::countBuckets() {
  // A bucket per pixel column the strip has now, counted by bisection of
  // the store, which is in time order: a pass over every edge of a big
  // data set would hold up the window at the end of its load.
  const DynamicNetwork& data = *model();
  timeline_->setBuckets(countRecordsInOrder(data.data().edges(), data.minTime(), data.maxTime(),
                                            timelineBucketCount(timeline_->width()),
                                            [](const RecordEdge& edge) { return edge.time; }));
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

TimeShown TimeNavigation::timesShown() const {
  if (shownChoice_) return *shownChoice_;
  const DynamicNetwork* data = model();
  if (data == nullptr || data->data().empty()) return TimeShown::Dates;
  return defaultTimeShown(data->timesAreNumbers(), data->minTime());
}

void TimeNavigation::setTimesShown(std::optional<TimeShown> chosen) {
  shownChoice_ = chosen;
  showTimesAsChosen();
  readoutValid_ = false;
  updateReadout();
  timeline_->update();
}

void TimeNavigation::showTimesAsChosen() {
  const DynamicNetwork* data = model();
  const bool elapsed = timesShown() == TimeShown::Elapsed && data != nullptr && !data->data().empty();
  timeline_->setElapsedOrigin(elapsed ? std::optional<double>(data->minTime()) : std::nullopt);
}

void TimeNavigation::dataSetChanged() {
  showTimesAsChosen();
  if (!hasRecords()) {
    timeline_->setBuckets(TimelineBuckets());
  } else {
    countBuckets();
    timeline_->setCurrentTime(model()->time());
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
  timeline_->setWindowLength(data->timeWindow());
  // The edges of the window at the current time, as the nodes' lists hold
  // them: with the latest stamp's rule counted as it always was (none
  // before the first stamp), with a window of a length its range.
  long long active = 0;
  if (data->timeWindow() > 0.0) {
    active = static_cast<long long>(data->activeEdgeRange().size());
  } else {
    active = static_cast<long long>(latestStampRange(data->data(), time).size());
  }
  // Nodes shown only when a node rule hides some: the readout of the
  // default stays as it was.
  const bool countNodes = data->nodeLife() != NodeLifeRule::kAll;
  const long long shown = countNodes ? static_cast<long long>(data->shownNodeCount()) : -1;
  if (readoutValid_ && time == readoutTime_ && active == readoutActive_ && shown == readoutShown_) return;
  readoutTime_ = time;
  readoutActive_ = active;
  readoutShown_ = shown;
  readoutValid_ = true;
  QString text = QStringLiteral("%1   %2 active edge%3")
                     .arg(QString::fromStdString(
                         timesShown() == TimeShown::Elapsed
                             ? shownTimeText(time, TimeShown::Elapsed, data->minTime(), zone_).value_or("-")
                             : localDateTimeText(time, zone_, naming_)))
                     .arg(active)
                     .arg(active == 1 ? QString() : QStringLiteral("s"));
  if (countNodes) {
    text += QStringLiteral("   %1 node%2 shown").arg(shown).arg(shown == 1 ? QString() : QStringLiteral("s"));
    // Room for the longer text once, so that it does not push the finder
    // about as its digits change.
    const int wide = readout_->fontMetrics().horizontalAdvance(
                         QStringLiteral("8888-88-88 88:88:88 +8888   8888888 active edges   8888888 nodes shown")) +
                     readout_->contentsMargins().left() + readout_->contentsMargins().right() + 8;
    if (readout_->minimumWidth() < wide) readout_->setMinimumWidth(wide);
  }
  readout_->setText(text);
  timeline_->setCurrentTime(time);
}

std::string TimeNavigation::dateText(double time) const {
  const DynamicNetwork* data = model();
  if (timesShown() == TimeShown::Elapsed && data != nullptr) {
    return shownTimeText(time, TimeShown::Elapsed, data->minTime(), zone_).value_or("-");
  }
  return localDateTimeText(time, zone_, naming_);
}
