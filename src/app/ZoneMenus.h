#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "platform/TimeZone.h"

class QAction;
class QMenu;
class QWidget;

// The window's two zones, kept apart, and their menus:
//
// - File ▸ Time zone (Local zone, UTC, Other…): the zone in which time
//   stamps that name none are read. Choosing one asks the window to read
//   the data set again (readZoneRequested); the window then calls
//   chooseReadZone.
// - View ▸ Show times in (Data's zone, UTC, Other…): the zone every date
//   shown is in (the readout, the timeline). It moves no instant: UTC data
//   can be watched on campus time. A zone chosen here is named after each
//   date shown ("2004-05-26 14:00:00 UTC"); the data's zone, the default,
//   shows dates as the window always has, unnamed.
//
// A zone is a name as TimeZone::named takes it ("UTC", Europe/Berlin,
// JST-9), or the empty text for the default (the local zone; the data's
// zone). A name the zone database lacks is refused with a reason (refused).
class ZoneMenus : public QObject {
  Q_OBJECT

 public:
  // Fills `readMenu` (File ▸ Time zone) and `shownMenu` (View ▸ Show
  // times in); the Other… dialogs open over `window`.
  ZoneMenus(QMenu* readMenu, QMenu* shownMenu, QWidget* window);

  enum class Choice { Changed, Same, Refused };

  // The zone of time stamps that name none.
  Choice chooseReadZone(const QString& zone);
  const QString& readZoneName() const { return readName_; }
  // No zone for the local zone (the model reads in it as each load starts).
  const std::optional<TimeZone>& readZone() const { return readZone_; }

  // The zone dates are shown in.
  Choice chooseShownZone(const QString& zone);
  const QString& shownZoneName() const { return shownName_; }
  // The zone dates are shown in now: the one chosen, or the data's (the
  // read zone; the local zone as it stands for the local choice).
  TimeZone shownZone() const;
  // Whether dates shown name their zone: a zone of its own is chosen.
  bool namesShownZone() const { return shownZone_.has_value(); }

 signals:
  // A read zone was picked in the menu or typed into its dialog.
  void readZoneRequested(const QString& zone);
  // The zone dates are shown in changed.
  void shownZoneChanged();
  // A zone was refused: the message says which and why.
  void refused(const QString& message);

 private:
  struct Menu {
    QAction* standard = nullptr;  // Local zone / Data's zone
    QAction* utc = nullptr;
    QAction* other = nullptr;
  };
  static Menu buildMenu(QMenu* menu, const char* menuName, const QString& standardText, const char* prefix);
  void askFor(bool reading);
  void showChoices();
  // The zone named, or a message why not.
  std::optional<std::optional<TimeZone>> zoneFor(const QString& zone, const QString& standing);

  QWidget* window_;
  Menu read_;
  Menu shown_;
  QString readName_;
  std::optional<TimeZone> readZone_;
  QString shownName_;
  std::optional<TimeZone> shownZone_;
};
