#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/SettingsTable.h"
#include "platform/TimeZone.h"

struct NodeTableRows;
class DynamicNetworkController;
class DynamicNetworkOpenGLView;
class LoadStatus;
class TimeNavigation;
class NodeDetails;
class RecordJob;
class NodeFinder;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class TimelineStrip;
class ZoneMenus;

namespace Ui {
class MainWindow;
}

// The application's window, built from MainWindow.ui: the network view with
// the timeline and the time readout under it, and beside it the control
// panel. Building it hands the panel's table of fields (app/PanelFields.h)
// to the controller, connects each control to its action (the control
// itself is the action's sender), then calls awakeFromNib once. A setting
// refused in the panel is said in the status bar.
//
// Text fields send their action on Return and when the keyboard focus
// leaves them after an edit, colour wells when a colour is chosen, the check
// box when its state changes and the button when it is pressed.
//
// Around the panel: a menu bar (File, View, Help), the status bar that says
// what the last load came to (with a progress bar and Cancel while a data
// set loads), the "Find node" field, dropping a file to open it, and full
// screen (the view and the timeline alone). Every way of opening a data set
// goes through the data set field, as typing its path and pressing Return
// does.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The panel shows the settings of `settings` (the program's table; a
  // test may add rows).
  explicit MainWindow(QWidget* parent = nullptr, const SettingsTable& settings = settingsTable());
  ~MainWindow() override;

  DynamicNetworkController* controller() const { return controller_.get(); }
  DynamicNetworkOpenGLView* view() const;
  TimelineStrip* timeline() const;
  QLabel* timeReadout() const;
  QLabel* statusLine() const { return statusLine_; }
  QProgressBar* loadProgress() const;
  QPushButton* cancelButton() const;
  NodeFinder* nodeFinder() const { return finder_; }
  // The selected node's details over the view (app/NodeDetails.h).
  NodeDetails* nodeDetails() const { return details_; }

  // Puts `path` into the data set field and sends the field's action, as
  // if the user had typed it and pressed Return.
  void enterDataSet(const QString& path);
  // Switches "Animate" on; the check box sends its action.
  void switchAnimationOn();
  // The command line's data set, entered as above; with `play`, "Animate"
  // is switched on once the data set is in (as the user would, after it
  // has loaded), so that a path that cannot be read is refused.
  void openFromCommandLine(const QString& path, bool play);

  // The view's picture as it is now, at the view's size in pixels, into a
  // PNG file; gives whether it was written (and says so in the status bar).
  bool savePicture(const QString& path);

  // The timeline's keys, also the view's (app/TimeNavigation.h): the
  // previous or next time stamp, the first or the last. Each moves the
  // model as the clock would.
  void seekPreviousTimeStamp();
  void seekNextTimeStamp();
  void seekFirstTimeStamp();
  void seekLastTimeStamp();

  // Reads the node table file at `path` (model/NodeTableFile.h) and puts
  // its groups and labels in place of the data set's own, now and after
  // every later load, until another is opened; the status line says what
  // matched, or why the file was refused (the table in force then stays).
  // Gives whether it was read.
  bool openNodeTable(const QString& path);
  // The node table file in force; empty: the data set's own groups.
  const QString& nodeTablePath() const { return nodeTablePath_; }

  // Writes the graph shown now (view/GraphShown.h) to `path`, GEXF or
  // GraphML by its extension; gives whether it was written (the status
  // line says so).
  bool exportGraph(const QString& path);

  // Records with the window's settings as they are now (every setting of
  // the table, the zones, the node table, the current time as
  // --play-from) through the program's own recorder run as a child process
  // (app/RecordJob.h): `frames` frames of `size` into `out`. Gives whether
  // it started; the status bar shows its progress and a Cancel button, and
  // says how it ended.
  bool recordInBackground(const QString& out, qint64 frames, const QString& size = QStringLiteral("1280x720"));
  // The command line's options for a recording of what the window shows.
  QStringList recordingArguments() const;
  RecordJob* recordJob() const { return recordJob_; }
  // The seed the window's loads place nodes from (--seed), which File ▸
  // Record… passes on; none: at random.
  void setPlacementSeed(std::optional<uint32_t> seed) { placementSeed_ = seed; }

  // Full screen shows the view and the timeline alone; Esc leaves it.
  void setFullScreenMode(bool on);

  // The zone in which time stamps that name none are read by the following
  // loads, and in which dates are shown unless a zone to show them in is
  // chosen: empty for the local zone (the process's, as each load starts),
  // "UTC", or any name TimeZone::named takes (Europe/Berlin, JST-9). File ▸
  // Time zone shows the choice. An unknown name changes nothing and is
  // refused in the status line (gives false). With `reload`, the data set
  // in force is read again in the new zone, so that the picture follows
  // the choice.
  bool chooseTimeZone(const QString& zone, bool reload = true);
  // The choice in force, as chooseTimeZone takes it.
  const QString& timeZone() const;
  // The zone every date is shown in (the readout, the timeline's dates),
  // which then names it: empty for the data's zone (the one above; dates
  // unnamed, as ever), "UTC" or a zone's name. It moves no instant and
  // reads nothing again. View ▸ Show times in shows the choice; an unknown
  // name is refused in the status line (gives false).
  bool chooseShownZone(const QString& zone);
  const QString& shownZone() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void alignPanelLabels();
  void buildMenus();
  template <typename Add>
  void buildWindowMenu(QMenu* menu, const Add& add);
  void connectLoads();
  void openWithDialog();
  void exportWithDialog();
  void openNodeTableWithDialog();
  void exportGraphWithDialog();
  void recordWithDialog();
  void applyNodeTable();
  void showShortcuts();
  void showAbout();
  void showDrawingBounds();
  void showDatesInZone();

  std::unique_ptr<Ui::MainWindow> ui_;
  // Declared after ui_ and so destroyed first, while the view still exists.
  std::unique_ptr<DynamicNetworkController> controller_;
  NodeFinder* finder_ = nullptr;
  NodeDetails* details_ = nullptr;
  RecordJob* recordJob_ = nullptr;
  std::optional<uint32_t> placementSeed_;
  const SettingsTable& settings_;
  TimeNavigation* navigation_ = nullptr;
  LoadStatus* loadStatus_ = nullptr;
  QLabel* statusLine_ = nullptr;  // the load status's line, also for the window's messages
  QAction* fullScreenAction_ = nullptr;
  QAction* showPanelAction_ = nullptr;
  QScrollArea* panelScroll_ = nullptr;  // holds the panel
  QAction* timelineAction_ = nullptr;
  QAction* followAction_ = nullptr;
  ZoneMenus* zones_ = nullptr;
  bool panelBeforeFullScreen_ = true;
  QString nodeTablePath_;
  std::shared_ptr<const NodeTableRows> nodeTableRows_;
};
