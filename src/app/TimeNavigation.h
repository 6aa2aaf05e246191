#pragma once

#include <QObject>

#include <string>

#include <optional>

#include "model/TimeDisplay.h"
#include "platform/TimeZone.h"

class DynamicNetwork;
class DynamicNetworkOpenGLView;
class QLabel;
class TimelineStrip;

// Moving through the data's time in the window, and seeing where it stands:
// the readout under the view (the current time as a date and the active
// edges, following every frame), the timeline's buckets and its seeks (a
// click or a drag), and the time keys of the view and the timeline
// (Left/Right the previous/next time stamp, Home/End the first/last). Every
// seek moves the model as the clock would hand it that time, through the
// view.
class TimeNavigation : public QObject {
  Q_OBJECT

 public:
  TimeNavigation(DynamicNetworkOpenGLView* view, TimelineStrip* timeline, QLabel* readout,
                 QObject* parent = nullptr);

  // To `time`, as a tick hands a time to the model: wrapped into the data's
  // range, layout steps when it lies later, none when earlier. Nothing
  // without records.
  void seekTo(double time);
  void seekPreviousTimeStamp();
  void seekNextTimeStamp();
  void seekFirstTimeStamp();
  void seekLastTimeStamp();

  // The zone dates are shown in (the readout, the timeline), with its
  // abbreviation after each date when `naming`.
  void setDateZone(const TimeZone& zone, bool naming);
  // A time as the readout shows it, in the zone dates are shown in.
  std::string dateText(double time) const;
  // How times are shown (the readout, the timeline): as dates or as time
  // elapsed since the first event; with no choice, as the data set's times
  // suggest (model/TimeDisplay.h).
  void setTimesShown(std::optional<TimeShown> chosen);
  std::optional<TimeShown> timesShownChoice() const { return shownChoice_; }
  // What they are shown as now.
  TimeShown timesShown() const;
  // A load has reached the model: the timeline is counted anew and the
  // readout shows the new data set.
  void dataSetChanged();
  // Shows the model's current time, when it has moved since last shown.
  void updateReadout();

 private:
  const DynamicNetwork* model() const;
  bool hasRecords() const;
  void countBuckets();

  DynamicNetworkOpenGLView* view_;
  TimelineStrip* timeline_;
  QLabel* readout_;
  void showTimesAsChosen();

  TimeZone zone_;
  bool naming_ = false;
  std::optional<TimeShown> shownChoice_;
  // The readout's last time, and the active edges counted for it.
  double readoutTime_ = 0.0;
  long long readoutActive_ = 0;
  long long readoutShown_ = -1;  // -1: not counted (the node rule all)
  bool readoutValid_ = false;
};
