/*
 * Runs two menus of three mutually exclusive zones and keeps, for each, the chosen name beside the
 * zone it resolved to. A pick for reading only emits readZoneRequested, and the state moves when
 * chooseReadZone is called from outside. A pick for showing goes straight into chooseShownZone,
 * and shownZoneChanged follows if it changed something. Both choosers resolve through zoneFor and
 * end in showChoices, which redraws the check marks from the stored names.
 */
#include "app/ZoneMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <string>

namespace {

const QString kUtc = QStringLiteral("UTC");

}  // namespace

ZoneMenus::ZoneMenus(QMenu* readMenu, QMenu* shownMenu, QWidget* window) : QObject(window), window_(window) {
  read_ = buildMenu(readMenu, "timeZoneMenu", QStringLiteral("&Local zone"), "");
  shown_ = buildMenu(shownMenu, "shownZoneMenu", QStringLiteral("&Data's zone"), "shown");
  connect(read_.standard, &QAction::triggered, this, [this] { emit readZoneRequested(QString()); });
  connect(read_.utc, &QAction::triggered, this, [this] { emit readZoneRequested(kUtc); });
  connect(read_.other, &QAction::triggered, this, [this] { askFor(true); });
  // chooseShownZone itself never emits shownZoneChanged; this and askFor do so for picks by the
  // user. A caller that sets the zone directly has to act on the returned Choice.
  const auto show = [this](const QString& zone) {
    if (chooseShownZone(zone) == Choice::Changed) emit shownZoneChanged();
  };
  connect(shown_.standard, &QAction::triggered, this, [show] { show(QString()); });
  connect(shown_.utc, &QAction::triggered, this, [show] { show(kUtc); });
  connect(shown_.other, &QAction::triggered, this, [this] { askFor(false); });
  showChoices();
}

ZoneMenus::Menu ZoneMenus::buildMenu(QMenu* menu, const char* menuName, const QString& standardText,
                                     const char* prefix) {
  menu->setObjectName(QString::fromLatin1(menuName));
  auto* group = new QActionGroup(menu);
  // "localZoneAction", "utcZoneAction", "otherZoneAction"; the shown zone's
  // "shownStandardZoneAction", "shownUtcZoneAction", "shownOtherZoneAction".
  const QString start = QString::fromLatin1(prefix);
  const auto add = [&](const QString& text, const char* name) {
    QAction* action = menu->addAction(text);
    QString objectName = QString::fromLatin1(name);
    if (!start.isEmpty()) objectName = start + objectName.left(1).toUpper() + objectName.mid(1);
    action->setObjectName(objectName);
    action->setCheckable(true);
    // The group is exclusive, so a click moves the check mark before triggered is handled.
    // showChoices has to move it back when the pick is refused or cancelled.
    group->addAction(action);
    return action;
  };
  Menu made;
  made.standard = add(standardText, start.isEmpty() ? "localZoneAction" : "standardZoneAction");
  made.utc = add(QStringLiteral("&UTC"), "utcZoneAction");
  made.other = add(QStringLiteral("&Other…"), "otherZoneAction");
  return made;
}

// The outer optional says whether the name was accepted, the inner one holds the zone. An empty
// name gives a filled outer with an empty inner (the default); a refusal gives an empty outer,
// after refused has been emitted with `standing` as the message's end.
std::optional<std::optional<TimeZone>> ZoneMenus::zoneFor(const QString& zone, const QString& standing) {
  if (zone.isEmpty()) return std::optional<TimeZone>();
  std::string why;
  std::optional<TimeZone> named = TimeZone::named(zone.toStdString(), &why);
  if (named) return named;
  // True only when the reason starts with "unknown". Such a reason is replaced by a text quoting
  // the name, as in "Unknown time zone Mars: the zone stays UTC"; other reasons are passed on with
  // a capital first letter.
  if (why.rfind("unknown", 0) == 0) {
    emit refused(QStringLiteral("Unknown time zone %1: %2").arg(zone, standing));
  } else {
    QString reason = QString::fromStdString(why);
    reason[0] = reason[0].toUpper();
    emit refused(QStringLiteral("%1: %2").arg(reason, standing));
  }
  return std::nullopt;
}

ZoneMenus::Choice ZoneMenus::chooseReadZone(const QString& zone) {
  Choice choice = Choice::Same;
  if (zone != readName_) {
    const auto found =
        zoneFor(zone, QStringLiteral("the zone stays %1").arg(readName_.isEmpty() ? QStringLiteral("the local zone")
                                                                                  : readName_));
    if (found) {
      readName_ = zone;
      // Strips the outer optional only. Name and zone are set together, so readZone_ is empty
      // exactly when readName_ is.
      readZone_ = *found;
      choice = Choice::Changed;
    } else {
      choice = Choice::Refused;
    }
  }
  // Needed even for Same: typing UTC under Other… while UTC stands leaves Other… checked, and this
  // returns the mark to UTC.
  showChoices();
  return choice;
}

ZoneMenus::Choice ZoneMenus::chooseShownZone(const QString& zone) {
  Choice choice = Choice::Same;
  if (zone != shownName_) {
    const auto found = zoneFor(
        zone, QStringLiteral("dates stay in %1").arg(shownName_.isEmpty() ? QStringLiteral("the data's zone")
                                                                           : shownName_));
    if (found) {
      shownName_ = zone;
      shownZone_ = *found;
      choice = Choice::Changed;
    } else {
      choice = Choice::Refused;
    }
  }
  showChoices();
  return choice;
}

// Falls back from the shown zone to the read zone, then to the local zone, which is asked for anew
// on each call.
TimeZone ZoneMenus::shownZone() const {
  if (shownZone_) return *shownZone_;
  return readZone_ ? *readZone_ : TimeZone::local();
}

void ZoneMenus::askFor(bool reading) {
  auto* dialog = new QInputDialog(window_);
  dialog->setObjectName(reading ? QStringLiteral("timeZoneDialog") : QStringLiteral("shownZoneDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(reading ? QStringLiteral("Time zone") : QStringLiteral("Show times in"));
  dialog->setLabelText(reading ? QStringLiteral("Zone of time stamps that name none\n"
                                                "(a zone name such as Europe/Berlin, or a TZ text such as JST-9):")
                               : QStringLiteral("Zone to show dates in; the data's instants stay as they are\n"
                                                "(a zone name such as America/New_York, or UTC):"));
  dialog->setTextValue(reading ? readName_ : shownName_);
  connect(dialog, &QInputDialog::textValueSelected, this, [this, reading](const QString& text) {
    const QString zone = text.trimmed();
    // Blank input must not go on as a zone, because an empty name means the default; the standing
    // choice is kept.
    if (zone.isEmpty()) {
      showChoices();
    } else if (reading) {
      emit readZoneRequested(zone);
    } else if (chooseShownZone(zone) == Choice::Changed) {
      emit shownZoneChanged();
    }
  });
  connect(dialog, &QDialog::rejected, this, [this] { showChoices(); });
  // Returns at once, without waiting for an answer; the handlers above finish the work, and the
  // dialog deletes itself when closed.
  dialog->open();
}

// setChecked does not emit triggered, so redrawing the marks cannot start another choice. For
// Europe/Berlin the third entry is checked and reads "Other (Europe/Berlin)…".
void ZoneMenus::showChoices() {
  const auto show = [](const Menu& menu, const QString& name) {
    const bool other = !name.isEmpty() && name != kUtc;
    menu.standard->setChecked(name.isEmpty());
    menu.utc->setChecked(name == kUtc);
    menu.other->setChecked(other);
    menu.other->setText(other ? QStringLiteral("&Other (%1)…").arg(name) : QStringLiteral("&Other…"));
  };
  show(read_, readName_);
  show(shown_, shownName_);
}
