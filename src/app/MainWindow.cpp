/*
 * Builds the main window and joins its parts: the network view, the settings panel, the timeline,
 * the menus and the status bar. What the user does in menus, dialogs and drops ends in a call to
 * the controller (settings, loads), to the navigation (time) or to the view (zoom, selection), and
 * most answers come back as signals that update the status line and the widgets. The end of a load
 * sets off a chain of its own: the node table is put on again, then the finder, the dates and the
 * timeline catch up. The constructor's order matters, since later steps use objects made by
 * earlier ones.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QPainter>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "app/DynamicNetworkController.h"
#include "app/LoadStatus.h"
#include "app/NodeDetails.h"
#include "app/NodeFinder.h"
#include "app/OpenDialog.h"
#include "app/RecordJob.h"
#include "app/PanelFields.h"
#include "app/TimeNavigation.h"
#include "app/Timeline.h"
#include "app/TimelineStrip.h"
#include "app/ZoneMenus.h"
#include "model/Duration.h"
#include "model/DynamicNetwork.h"
#include "model/GraphExport.h"
#include "model/NodeTableFile.h"
#include "view/GraphShown.h"
#include "model/TimeDisplay.h"
#include "model/TimeWindow.h"
#include "platform/RectText.h"
#include "platform/TimeText.h"
#include "ui_MainWindow.h"
#include "view/DynamicNetworkOpenGLView.h"
#include "view/NameLabel.h"

namespace {

// Zooming out multiplies by 1 / 1.25 = 0.8, so one step in and one step out cancel each other.
constexpr float kZoomStep = 1.25f;

}  // namespace

MainWindow::MainWindow(QWidget* parent, const SettingsTable& settings)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), settings_(settings) {
  ui_->setupUi(this);

  // Needs the widgets that setupUi() has just made: the controller gets the view and the panel's
  // fields.
  controller_ = std::make_unique<DynamicNetworkController>(ui_->view, panelFields(*ui_, settings));
  // The finder reads the names as the model holds them, without the map.
  finder_ = new NodeFinder(ui_->findNode,
                           NodeFinder::NameSource{
                               [this]() -> size_t {
                                 // Without a model there are no names. The lookup that follows
                                 // makes no such check, so it may be called only while a model is
                                 // there.
                                 return controller_->model() != nullptr ? controller_->model()->nameCount() : 0;
                               },
                               [this](int32_t id) { return controller_->model()->nameOf(id); }},
                           this);

  navigation_ = new TimeNavigation(ui_->view, ui_->timeline, ui_->timeReadout, this);
  // Shift+drag on the timeline: the period dragged over is the window, its
  // end the current time. Its length in whole seconds (at least one), as
  // the panel's field would take it.
  connect(ui_->timeline, &TimelineStrip::windowChosen, this, [this](double start, double end) {
    // A drag from 100.2 to 103.9 is 3.7 seconds long and gives a window of 4; one of 0.3 seconds
    // rounds to 0 and is raised to 1.
    const double length = std::max(1.0, std::round(end - start));
    // The time moves only when the controller has taken the new length, so a refused window leaves
    // the time shown alone.
    if (controller_->chooseSetting("window", durationText(length))) navigation_->seekTo(end);
  });
  alignPanelLabels();
  // The panel scrolls when it is taller than the window can be (a small
  // screen, or all the settings of the table), so that the window never
  // grows past the screen and the timeline and readout stay in sight.
  panelScroll_ = new QScrollArea(ui_->centralWidget);
  panelScroll_->setObjectName(QStringLiteral("panelScroll"));
  panelScroll_->setFrameShape(QFrame::NoFrame);
  // Keeps the scroll area itself out of the Tab order; the fields inside it still take the focus.
  panelScroll_->setFocusPolicy(Qt::NoFocus);
  // With no horizontal bar, the area must be wide enough for the panel and the vertical bar
  // together, which is why both width limits below have the bar's width added.
  panelScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panelScroll_->setWidgetResizable(true);
  // Taken before the panel leaves the layout, as the scroll area is put in at the same place.
  // Looked up after the removal, the index would be -1.
  const int panelIndex = ui_->mainLayout->indexOf(ui_->panel);
  ui_->mainLayout->removeWidget(ui_->panel);
  panelScroll_->setWidget(ui_->panel);
  const int scrollBar = panelScroll_->verticalScrollBar()->sizeHint().width();
  panelScroll_->setMinimumWidth(ui_->panel->minimumWidth() + scrollBar);
  panelScroll_->setMaximumWidth(ui_->panel->maximumWidth() + scrollBar);
  ui_->mainLayout->insertWidget(panelIndex, panelScroll_);
  // The menus come first because they make zones_, then connectLoads() makes the status line. Only
  // then are the fields connected and the controller woken, so that the signals it sends from
  // there on find their receivers.
  buildMenus();
  connectLoads();
  controller_->connectFields();
  controller_->awakeFromNib();

  connect(ui_->view, &DynamicNetworkOpenGLView::drawingBoundsChanged, this, [this] { showDrawingBounds(); });
  // A node's story: its edges bright and its partners ringed in the view,
  // its details over the view's corner, the view centred on it when it is
  // clicked or found.
  ui_->view->setPaintSetting(&NetworkPaintSettings::selectedStory, true);
  // The details get functions, not a model pointer and a fixed date format, so each call asks for
  // the model and the date text as they are at that moment.
  details_ = new NodeDetails([this]() -> const DynamicNetwork* { return controller_->model(); },
                             [this](double t) { return navigation_->dateText(t); }, ui_->view);
  connect(ui_->view, &DynamicNetworkOpenGLView::selectionChanged, details_, &NodeDetails::select);
  // Refreshed with each frame drawn, so the details keep up with the animation.
  connect(ui_->view, &DynamicNetworkOpenGLView::frameDrawn, details_, &NodeDetails::refresh);
  connect(ui_->view, &DynamicNetworkOpenGLView::nodeClicked, ui_->view, &DynamicNetworkOpenGLView::centreOn);
  connect(finder_, &NodeFinder::nodeChosen, this, [this](int32_t id) {
    const std::string_view name = controller_->model()->nameOf(id);
    const DynamicNetwork& model = *controller_->model();
    // An id can be that of a name without being that of a node, so the range is checked before
    // nodeShown() is asked.
    if (id >= 0 && id < model.nodeCount() && !model.nodeShown(id)) {
      // Not found: a node the node rule hides is neither drawn nor picked.
      statusLine_->setText(QStringLiteral("%1 is not shown at this time")
                               .arg(name.empty() ? QString::number(id) : nameLabelText(name)));
      return;
    }
    ui_->view->selectNode(id);
    ui_->view->centreOn(id);
    // A node without a name is spoken of by its number.
    statusLine_->setText(QStringLiteral("Selected %1").arg(name.empty() ? QString::number(id) : nameLabelText(name)));
  });
  connect(controller_.get(), &DynamicNetworkController::settingRefused, this,
          [this](const QString& reason) { statusLine_->setText(reason); });
  connect(finder_, &NodeFinder::notFound, this,
          [this](const QString& text) { statusLine_->setText(QStringLiteral("No node is named %1").arg(text)); });

  setAcceptDrops(true);
  // Needs both navigation_ and the zones_ made by buildMenus().
  showDatesInZone();

  // First use: typing a path and pressing Return opens it.
  ui_->dataSet->setFocus(Qt::OtherFocusReason);
}

// Defined here because the unique_ptr members must see the complete types, Ui::MainWindow among
// them, to delete them.
MainWindow::~MainWindow() = default;

DynamicNetworkOpenGLView* MainWindow::view() const { return ui_->view; }
TimelineStrip* MainWindow::timeline() const { return ui_->timeline; }
QLabel* MainWindow::timeReadout() const { return ui_->timeReadout; }
QProgressBar* MainWindow::loadProgress() const { return loadStatus_->progress(); }
QPushButton* MainWindow::cancelButton() const { return loadStatus_->cancelButton(); }

void MainWindow::alignPanelLabels() {
  // Each group of the panel lays out its own labels; giving them all the
  // width of the widest lines the fields of every group up in one column.
  const QList<QLabel*> labels = ui_->panel->findChildren<QLabel*>();
  // With labels 60, 85 and 72 wide, all three get a minimum of 85. findChildren() also goes into
  // nested widgets, so the labels of every group are measured together.
  int widest = 0;
  for (const QLabel* label : labels) widest = std::max(widest, label->sizeHint().width());
  for (QLabel* label : labels) label->setMinimumWidth(widest);
}

// A template because `add` is the lambda of buildMenus(), whose type has no name to write here.
template <typename Add>
void MainWindow::buildWindowMenu(QMenu* menu, const Add& add) {
  // The time window's presets, and any other length typed; the one in
  // force is checked as the menu opens.
  auto* group = new QActionGroup(this);
  const struct {
    const char* text;
    const char* name;
    const char* length;
  } presets[] = {
      {"&Latest stamp", "windowLatestAction", "0"}, {"1 &hour", "window1hAction", "1h"},
      {"1 &day", "window1dAction", "1d"},           {"1 &week", "window1wAction", "1w"},
      {"&All so far", "windowAllAction", "all"},
  };
  for (const auto& preset : presets) {
    QAction* action = add(menu, QString::fromUtf8(preset.text), preset.name, QKeySequence(),
                          [this, length = preset.length] { controller_->chooseSetting("window", length); });
    action->setCheckable(true);
    action->setData(QString::fromLatin1(preset.length));
    group->addAction(action);
  }
  // The field starts with the length in force. Cancelling the dialog changes nothing, and spaces
  // around the typed text are dropped.
  QAction* other = add(menu, QStringLiteral("&Other…"), "windowOtherAction", QKeySequence(), [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Time window"),
        QStringLiteral("Length of the time window (90s, 30m, 36h, 7d, 2w, seconds, or all):"), QLineEdit::Normal,
        QString::fromStdString(durationText(controller_->model()->timeWindow())), &ok);
    if (ok) controller_->chooseSetting("window", text.trimmed().toStdString());
  });
  // In the same exclusive group as the presets, so that the check mark moves between them and this
  // entry.
  other->setCheckable(true);
  group->addAction(other);
  // Both sides go through durationText(), so the lengths are compared and not the way they were
  // typed: a window entered as 24h still checks the preset 1d, as both are 86400 seconds. When no
  // preset matches, the last entry gets the mark.
  connect(menu, &QMenu::aboutToShow, this, [this, group, other] {
    const std::string inForce = durationText(controller_->model()->timeWindow());
    bool preset = false;
    for (QAction* action : group->actions()) {
      if (action == other) continue;
      const auto length = readDuration(action->data().toString().toStdString(), true);
      const bool on = length.seconds && durationText(*length.seconds) == inForce;
      action->setChecked(on);
      preset = preset || on;
    }
    other->setChecked(!preset);
  });
}

void MainWindow::buildMenus() {
  // Every action is also the window's own, so that its shortcut works while
  // the menu bar is hidden (full screen).
  const auto add = [this](QMenu* menu, const QString& text, const char* name, const QKeySequence& keys,
                          auto&& slot) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    // The signal is triggered and not toggled: setChecked() called from code moves the mark
    // without running the slot. The other methods count on this when they bring a mark into line
    // with the state, as it keeps them from being called again in a loop.
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  add(file, QStringLiteral("&Open…"), "openAction", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openWithDialog(); });
  add(file, QStringLiteral("Open &node table…"), "openNodeTableAction", QKeySequence(),
      [this] { openNodeTableWithDialog(); });
  add(file, QStringLiteral("&Export picture…"), "exportPictureAction", QKeySequence(Qt::CTRL | Qt::Key_E),
      [this] { exportWithDialog(); });
  add(file, QStringLiteral("Export &graph…"), "exportGraphAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
      [this] { exportGraphWithDialog(); });
  add(file, QStringLiteral("&Record…"), "recordAction", QKeySequence(Qt::CTRL | Qt::Key_R),
      [this] { recordWithDialog(); });
  file->addSeparator();
  // Made here for its place in the File menu; ZoneMenus gets it further down, together with the
  // menu of the zone shown.
  QMenu* readZoneMenu = file->addMenu(QStringLiteral("&Time zone"));
  file->addSeparator();
  add(file, QStringLiteral("&Quit"), "quitAction", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  fullScreenAction_ = add(view, QStringLiteral("&Full screen"), "fullScreenAction", QKeySequence(Qt::Key_F11),
                          [this](bool on) { setFullScreenMode(on); });
  fullScreenAction_->setCheckable(true);
  showPanelAction_ = add(view, QStringLiteral("Show &panel"), "showPanelAction", QKeySequence(),
                         [this](bool on) { panelScroll_->setVisible(on); });
  showPanelAction_->setCheckable(true);
  showPanelAction_->setChecked(true);
  view->addSeparator();
  // The drawing bounds field follows the view's drawingBoundsChanged.
  add(view, QStringLiteral("F&it"), "fitAction", QKeySequence(Qt::CTRL | Qt::Key_0),
      [this] { ui_->view->fitToNodes(); });
  add(view, QStringLiteral("Zoom &in"), "zoomInAction", QKeySequence(QKeySequence::ZoomIn),
      [this] { ui_->view->zoomBy(kZoomStep); });
  add(view, QStringLiteral("Zoom &out"), "zoomOutAction", QKeySequence(QKeySequence::ZoomOut),
      [this] { ui_->view->zoomBy(1.0f / kZoomStep); });
  // F while the view has the focus (a letter typed elsewhere stays text).
  followAction_ = add(view, QStringLiteral("Fo&llow"), "followAction", QKeySequence(Qt::Key_F),
                      [this](bool on) { ui_->view->setFollow(on); });
  followAction_->setCheckable(true);
  // A widget shortcut works only while a widget that owns the action has the focus. add() has made
  // the window an owner, so the action is taken from the window and given to the view.
  followAction_->setShortcutContext(Qt::WidgetShortcut);
  removeAction(followAction_);
  ui_->view->addAction(followAction_);
  // The menu's mark and the panel's field are both set from the view's signal, so they agree with
  // the view whichever way following was switched on or off.
  connect(ui_->view, &DynamicNetworkOpenGLView::followChanged, this, [this](bool on) {
    followAction_->setChecked(on);
    controller_->showSetting("follow");
  });
  view->addSeparator();
  timelineAction_ = add(view, QStringLiteral("&Timeline"), "timelineAction", QKeySequence(),
                        [this](bool on) { ui_->timeline->setVisible(on); });
  timelineAction_->setCheckable(true);
  timelineAction_->setChecked(true);
  add(view, QStringLiteral("Find &node"), "findAction", QKeySequence(QKeySequence::Find), [this] {
    ui_->findNode->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first letter typed replaces it.
    ui_->findNode->selectAll();
  });
  view->addSeparator();
  buildWindowMenu(view->addMenu(QStringLiteral("&Window")), add);
  // The looks: several settings at once, as the panel's Look sets them.
  QMenu* lookMenu = view->addMenu(QStringLiteral("&Look"));
  auto* lookGroup = new QActionGroup(this);
  const struct {
    const char* text;
    const char* name;
    const char* look;
  } looks[] = {{"&Classic", "lookClassicAction", "classic"}, {"&Activity", "lookActivityAction", "activity"}};
  for (const auto& item : looks) {
    QAction* action = add(lookMenu, QString::fromUtf8(item.text), item.name, QKeySequence(),
                          [this, look = item.look] { controller_->chooseSetting("look", look); });
    action->setCheckable(true);
    action->setData(QString::fromLatin1(item.look));
    lookGroup->addAction(action);
  }
  // The mark is worked out each time the menu opens, because settings can also be changed outside
  // it. If the text in force is neither of the two looks, neither is checked.
  connect(lookMenu, &QMenu::aboutToShow, this, [this, lookGroup] {
    const Setting* row = findSetting("look");
    if (row == nullptr) return;
    const std::string inForce = row->textInForce(controller_->targets());
    for (QAction* action : lookGroup->actions()) action->setChecked(action->data().toString().toStdString() == inForce);
  });
  view->addSeparator();
  // Dates, or the time since the first event; by default as the data
  // set's times suggest (numbers from a start of their own: elapsed).
  QMenu* shownAs = view->addMenu(QStringLiteral("Show times &as"));
  auto* shownAsGroup = new QActionGroup(this);
  const struct {
    const char* text;
    const char* name;
    std::optional<TimeShown> shown;
  } shownAsItems[] = {
      {"As the data set's times suggest", "timesAsSuggestedAction", std::nullopt},
      {"&Dates", "timesAsDatesAction", TimeShown::Dates},
      {"&Elapsed time since the first event", "timesAsElapsedAction", TimeShown::Elapsed},
  };
  for (const auto& item : shownAsItems) {
    QAction* action = add(shownAs, QString::fromUtf8(item.text), item.name, QKeySequence(),
                          [this, shown = item.shown] { navigation_->setTimesShown(shown); });
    action->setCheckable(true);
    // Only the entry without a value starts checked: no choice made means that the data set's
    // times decide.
    action->setChecked(!item.shown);
    shownAsGroup->addAction(action);
  }
  QMenu* shownZoneMenu = view->addMenu(QStringLiteral("Show times &in"));
  zones_ = new ZoneMenus(readZoneMenu, shownZoneMenu, this);
  connect(zones_, &ZoneMenus::readZoneRequested, this, [this](const QString& zone) { chooseTimeZone(zone); });
  connect(zones_, &ZoneMenus::shownZoneChanged, this, [this] { showDatesInZone(); });
  connect(zones_, &ZoneMenus::refused, this, [this](const QString& message) { statusLine_->setText(message); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  add(help, QStringLiteral("&Keyboard shortcuts"), "shortcutsAction", QKeySequence(Qt::Key_F1),
      [this] { showShortcuts(); });
  add(help, QStringLiteral("&About dynnet"), "aboutAction", QKeySequence(), [this] { showAbout(); });

  // Esc leaves full screen; elsewhere it is left to the focused widget.
  auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // setFullScreenMode() finds the shortcut by this name. Under another name it would stay
  // disabled, and Esc would not leave full screen.
  leave->setObjectName(QStringLiteral("leaveFullScreen"));
  // An enabled shortcut of the window would take Esc away from the widget with the focus, so it is
  // on only during full screen.
  leave->setEnabled(false);
  connect(leave, &QShortcut::activated, this, [this] { setFullScreenMode(false); });
}

// Returns true when the zone is in force afterwards, whether it is new or was chosen before, and
// false when it was refused. With `reload` false only the options are set, and the new zone counts
// for the next load.
bool MainWindow::chooseTimeZone(const QString& zone, bool reload) {
  const ZoneMenus::Choice choice = zones_->chooseReadZone(zone);
  // The same choice again reads nothing again.
  if (choice != ZoneMenus::Choice::Changed) return choice == ZoneMenus::Choice::Same;
  if (DynamicNetwork* model = controller_->model()) {
    // The options are copied and only the zone is replaced, so that the format and the rest stay
    // as chosen. They have to be in the model before reloadDataSet() is called, which is to read
    // with them.
    ReadOptions options = model->readOptions();
    options.zone = zones_->readZone();
    model->setReadOptions(options);
  }
  // The dates shown follow at once; the times read follow with the reload.
  showDatesInZone();
  if (reload) controller_->reloadDataSet();
  return true;
}

const QString& MainWindow::timeZone() const { return zones_->readZoneName(); }

// True also for the zone already shown; false only when the zone was refused.
bool MainWindow::chooseShownZone(const QString& zone) {
  const ZoneMenus::Choice choice = zones_->chooseShownZone(zone);
  if (choice == ZoneMenus::Choice::Changed) showDatesInZone();
  return choice != ZoneMenus::Choice::Refused;
}

const QString& MainWindow::shownZone() const { return zones_->shownZoneName(); }

void MainWindow::showDatesInZone() {
  // The local zone is looked up as it stands now (a load reads in it as it
  // starts), not on every frame.
  navigation_->setDateZone(zones_->shownZone(), zones_->namesShownZone());
}

void MainWindow::connectLoads() {
  // Must be made before loadEnded is connected below. Qt runs slots in the order they were
  // connected, so LoadStatus has written the line of the load by the time applyNodeTable() adds
  // its own text to it.
  loadStatus_ = new LoadStatus(statusBar(), controller_.get(), ui_->dataSet, this);
  statusLine_ = loadStatus_->line();
  recordJob_ = new RecordJob(statusBar(), this);
  connect(recordJob_, &RecordJob::finished, this,
          [this](bool, const QString& message) { statusLine_->setText(message); });
  connect(controller_.get(), &DynamicNetworkController::loadEnded, this, [this] {
    // Comes before the finder and the navigation are told, so that both meet the model with the
    // table in it. The table read earlier is used again, without a look at its file.
    if (!nodeTablePath_.isEmpty()) applyNodeTable();
    finder_->namesChanged();
    showDatesInZone();
    navigation_->dataSetChanged();
  });
}

void MainWindow::seekPreviousTimeStamp() { navigation_->seekPreviousTimeStamp(); }

void MainWindow::seekNextTimeStamp() { navigation_->seekNextTimeStamp(); }

void MainWindow::seekFirstTimeStamp() { navigation_->seekFirstTimeStamp(); }

void MainWindow::seekLastTimeStamp() { navigation_->seekLastTimeStamp(); }

// setText() does not emit editingFinished, so showing the bounds does not enter them as if they
// had been typed.
void MainWindow::showDrawingBounds() {
  ui_->drawingBounds->setText(QString::fromStdString(stringFromRect(ui_->view->drawingBounds())));
}

// Does what typing the path and pressing Return does. setText() alone would only show the path, so
// the signal that reports a finished entry is emitted by hand.
void MainWindow::enterDataSet(const QString& path) {
  ui_->dataSet->setText(path);
  emit ui_->dataSet->editingFinished();
}

void MainWindow::switchAnimationOn() { ui_->animationEnabled->setCheckState(Qt::Checked); }

void MainWindow::openFromCommandLine(const QString& path, bool play) {
  enterDataSet(path);
  if (!play) return;
  // With no load running after the path was entered, there is no signal to wait for and the
  // animation starts at once.
  if (!controller_->loading()) {
    switchAnimationOn();
    return;
  }
  // Once the load has reached the model; a load given up plays nothing.
  auto ended = std::make_shared<QMetaObject::Connection>();
  // A connection's handle is known only when connect() has returned, yet both functions need both
  // handles. Shared pointers made beforehand let them see the values filled in later. Whichever of
  // the two is done first cuts both connections, so that a later load does not start the
  // animation.
  auto cancelled = std::make_shared<QMetaObject::Connection>();
  *ended = connect(controller_.get(), &DynamicNetworkController::loadEnded, this, [this, ended, cancelled] {
    disconnect(*ended);
    disconnect(*cancelled);
    switchAnimationOn();
  });
  *cancelled = connect(controller_.get(), &DynamicNetworkController::loadCancelled, this, [this, ended, cancelled] {
    // This load was given up for another one, so the wait goes on and the animation starts when
    // that one ends.
    if (controller_->loading()) return;
    disconnect(*ended);
    disconnect(*cancelled);
  });
}

bool MainWindow::savePicture(const QString& path) {
  QImage picture = ui_->view->grabFramebuffer();
  // The readout's text (the date and the counts) in the picture's corner,
  // and the node details when a node is selected, as the window shows them.
  if (!picture.isNull()) {
    QPainter painter(&picture);
    const QString clock = ui_->timeReadout->text();
    if (!clock.isEmpty()) {
      QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      // One fortieth of the picture's height, held between 11 and 48: a height of 1080 gives 27,
      // 300 gives 11 instead of 7, and 4000 gives 48 instead of 100. The margin and the padding
      // follow from it, 13 and 6 for a size of 27.
      font.setPixelSize(std::clamp(picture.height() / 40, 11, 48));
      painter.setFont(font);
      const QFontMetrics metrics(font);
      const int margin = std::max(2, font.pixelSize() / 2);
      const int padding = std::max(1, font.pixelSize() / 4);
      const QRect box(margin + padding, picture.height() - margin - padding - metrics.height(),
                      metrics.horizontalAdvance(clock), metrics.height());
      // The box fits the text alone; the dark ground is larger by the padding on all sides, which
      // is why the box was moved in by margin and padding together.
      painter.fillRect(box.adjusted(-padding, -padding, padding, padding), QColor(0, 0, 0, 170));
      painter.setPen(QColor(235, 235, 235));
      painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, clock);
    }
    // The boxes over the view (the node's details, its name at the top
    // right) as they stand there.
    const qreal scale = picture.devicePixelRatio();
    for (QWidget* box : {static_cast<QWidget*>(details_), static_cast<QWidget*>(ui_->view->selectedEmployee())}) {
      const auto* label = qobject_cast<QLabel*>(box);
      // Hidden boxes and labels without text are left out, as they would leave an empty patch. A
      // box that is no label is judged by its visibility alone.
      if (!box->isVisible() || (label != nullptr && label->text().isEmpty())) continue;
      // Saved and restored for each box, or the scaling of the first would also act on the second.
      painter.save();
      painter.scale(1.0 / scale, 1.0 / scale);
      // Without the DrawWindowBackground flag, a box that does not fill its own ground lets the
      // picture show through.
      box->render(&painter, box->pos() * scale, QRegion(), QWidget::DrawChildren);
      painter.restore();
    }
  }
  // The format is PNG whatever the ending of the path. An empty grab counts as a failure, and no
  // file is written for it.
  const bool saved = !picture.isNull() && picture.save(path, "PNG");
  statusLine_->setText(saved ? QStringLiteral("Saved the picture (%1×%2) to %3")
                                   .arg(picture.width())
                                   .arg(picture.height())
                                   .arg(path)
                             : QStringLiteral("Cannot save the picture to %1").arg(path));
  return saved;
}

// The path and the rows are replaced only after the file was read well, so a bad file leaves the
// table in use as it was. The rows are kept because applyNodeTable() needs them again after each
// load.
bool MainWindow::openNodeTable(const QString& path) {
  const NodeTableRows rows = readNodeTableFile(QFile::encodeName(path).toStdString());
  if (!rows.ok()) {
    statusLine_->setText(QStringLiteral("Cannot use %1 as a node table: %2")
                             .arg(path, QString::fromStdString(rows.error)));
    return false;
  }
  nodeTablePath_ = path;
  nodeTableRows_ = std::make_shared<NodeTableRows>(rows);
  applyNodeTable();
  return true;
}

void MainWindow::applyNodeTable() {
  DynamicNetwork* model = controller_->model();
  // Without a model or a table there is nothing to do, and the status line stays as it is.
  if (model == nullptr || !nodeTableRows_) return;
  const std::string said = installNodeTable(*model, *nodeTableRows_, QFileInfo(nodeTablePath_).fileName().toStdString());
  // After a load the load's own line comes first.
  const QString line = QString::fromStdString(said);
  statusLine_->setText(statusLine_->text().isEmpty() || !controller_->model()->path() ? line
                                                                                     : statusLine_->text() + QStringLiteral(" — ") + line);
  // The view is asked to repaint, as the table may change what it draws while the animation stands
  // still.
  ui_->view->update();
}

bool MainWindow::exportGraph(const QString& path) {
  const DynamicNetwork* model = controller_->model();
  const std::optional<GraphFormat> format = graphFormatForPath(QFile::encodeName(path).toStdString());
  if (model == nullptr || !format) {
    statusLine_->setText(QStringLiteral("Cannot export the graph to %1: the name must end in .gexf or .graphml").arg(path));
    return false;
  }
  // Taken with the view's own paint settings and the date as the readout writes it, so the file
  // matches the moment on the screen.
  const GraphSnapshot graph = graphShown(*model, ui_->view->paintSettings(), navigation_->dateText(model->time()));
  std::string error;
  if (!writeGraph(graph, *format, QFile::encodeName(path).toStdString(), error)) {
    statusLine_->setText(QStringLiteral("Cannot export the graph: %1").arg(QString::fromStdString(error)));
    return false;
  }
  statusLine_->setText(QStringLiteral("Exported the graph at %1 (%2 nodes, %3 edges) to %4")
                           .arg(QString::fromStdString(graph.timeText))
                           .arg(graph.nodes.size())
                           .arg(graph.edges.size())
                           .arg(path));
  return true;
}

void MainWindow::openNodeTableWithDialog() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open node table"), QString(),
                                                    QStringLiteral("Node tables (*.csv *.tsv *.txt);;All files (*)"));
  if (!path.isEmpty()) openNodeTable(path);
}

void MainWindow::exportGraphWithDialog() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export graph"), QStringLiteral("dynnet.gexf"),
                                              QStringLiteral("GEXF (*.gexf);;GraphML (*.graphml)"));
  if (path.isEmpty()) return;
  // Only a name without any ending gets one: "net" becomes "net.gexf", while "net.graphml" stays.
  // Any other ending is left for exportGraph() to judge.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".gexf");
  exportGraph(path);
}

// Puts the window's present state into command line arguments, so that a recording made apart from
// the window looks the same. What was never chosen, such as a format, a zone or a seed, is left
// out. The data set's path has to come last.
QStringList MainWindow::recordingArguments() const {
  QStringList arguments;
  const SettingTargets targets = controller_->targets();
  for (const Setting& row : settings_) {
    // Option and value are one argument joined by "=", so an empty value, or one that starts with
    // a dash, is not mistaken for something else.
    arguments << QString::fromStdString(row.option() + "=" + row.textInForce(targets));
  }
  const DynamicNetwork* model = controller_->model();
  if (model != nullptr && model->readOptions().format) {
    arguments << QStringLiteral("--format") << QString::fromUtf8(formatName(*model->readOptions().format).data());
  }
  const QString& zone = zones_->readZoneName();
  // UTC has an option of its own; an empty name means that no zone was chosen, and nothing is
  // passed.
  if (zone == QStringLiteral("UTC")) {
    arguments << QStringLiteral("--utc");
  } else if (!zone.isEmpty()) {
    arguments << QStringLiteral("--tz") << zone;
  }
  if (!zones_->shownZoneName().isEmpty()) arguments << QStringLiteral("--show-tz") << zones_->shownZoneName();
  if (!nodeTablePath_.isEmpty()) arguments << QStringLiteral("--nodes") << nodeTablePath_;
  if (placementSeed_) arguments << QStringLiteral("--seed") << QString::number(*placementSeed_);
  // From the time shown now, when times show as dates (seconds since 1970
  // are then read as such).
  if (model != nullptr && !model->data().empty() &&
      defaultTimeShown(model->timesAreNumbers(), model->minTime()) == TimeShown::Dates) {
    // Written in plain decimals down to the microsecond. QString::number() would by default keep
    // six digits in all and turn 1085580000.5 into 1.08558e+09, which is far from the time shown.
    arguments << QStringLiteral("--play-from") << QString::number(model->time(), 'f', 6);
  }
  if (model != nullptr && model->path()) {
    // The "--" ends the options, so a path that starts with a dash is still read as a path.
    arguments << QStringLiteral("--") << QFile::decodeName(QByteArray::fromStdString(*model->path()));
  }
  return arguments;
}

// Returns true once the recording has started, not when it is done; its result arrives later
// through RecordJob::finished. The recording gets the data set by its path, so one must be open,
// and only one recording runs at a time.
bool MainWindow::recordInBackground(const QString& out, qint64 frames, const QString& size) {
  const DynamicNetwork* model = controller_->model();
  if (model == nullptr || !model->path() || model->path()->empty()) {
    statusLine_->setText(QStringLiteral("Open a data set to record it"));
    return false;
  }
  if (recordJob_->running()) {
    statusLine_->setText(QStringLiteral("A recording is running; cancel it first"));
    return false;
  }
  // These options go in front, because recordingArguments() can end in "--" and the path, after
  // which an option would be read as another path.
  QStringList arguments{QStringLiteral("--frames"), QString::number(frames), QStringLiteral("--size"), size};
  if (!recordJob_->start(out, arguments + recordingArguments())) return false;
  statusLine_->setText(QStringLiteral("Recording %1 frames to %2…").arg(frames).arg(out));
  return true;
}

void MainWindow::recordWithDialog() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Record"), QStringLiteral("dynnet.mp4"),
                                              QStringLiteral("Movies (*.mp4 *.webm *.gif);;All files (*)"));
  if (path.isEmpty()) return;
  bool ok = false;
  // Starts at 300 frames, which is 10 seconds at 30 a second; a step of 30 is one second more or
  // less.
  const int frames = QInputDialog::getInt(this, QStringLiteral("Record"), QStringLiteral("Frames (30 a second):"),
                                          300, 1, 100000000, 30, &ok);
  if (!ok) return;
  recordInBackground(path, frames);
}

void MainWindow::openWithDialog() {
  // The dialog opens in the directory of the path in the field, or where Qt chooses when the field
  // is empty.
  const QString start = ui_->dataSet->text().isEmpty() ? QString() : QFileInfo(ui_->dataSet->text()).absolutePath();
  DynamicNetwork* model = controller_->model();
  const ReadOptions current = model != nullptr ? model->readOptions() : ReadOptions();
  OpenDialog dialog(this, start, current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  std::string why;
  const std::optional<ReadOptions> options = dialog.chosenOptions(current, why);
  if (!options) {
    // Nothing is read: the data set shown stays.
    statusLine_->setText(QStringLiteral("Cannot open %1: %2").arg(path, QString::fromStdString(why)));
    return;
  }
  // With the options unchanged, the path goes the same way as a typed one.
  if (model == nullptr || *options == current) {
    enterDataSet(path);
    return;
  }
  // Other options: the file is read again even when it is the one shown.
  model->setReadOptions(*options);
  // The field only shows the path here, since setText() starts no load. The load is started by the
  // direct call that follows, after the options it needs have been set.
  ui_->dataSet->setText(path);
  controller_->openDataSet(path.toStdString());
}

void MainWindow::exportWithDialog() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export picture"),
                                              QStringLiteral("dynnet.png"), QStringLiteral("PNG pictures (*.png)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  savePicture(path);
}

void MainWindow::showShortcuts() {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Keyboard shortcuts"),
                              QStringLiteral("Ctrl+O\tOpen a data set\n"
                                             "Ctrl+E\tExport the picture as PNG\n"
                                             "Ctrl+Q\tQuit\n"
                                             "F11\tFull screen (Esc leaves it)\n"
                                             "Ctrl+0\tFit the nodes into the view\n"
                                             "Ctrl++ / Ctrl+-\tZoom in / out\n"
                                             "Ctrl+F\tFind a node by name\n"
                                             "Left / Right\tPrevious / next time stamp (view or timeline)\n"
                                             "Home / End\tFirst / last time stamp\n"
                                             "Alt+D\tData set field\n"
                                             "Alt+A\tAnimate on or off\n"
                                             "Alt+R\tReset positions"),
                              QMessageBox::Close, this);
  // The box deletes itself when closed, or goes with the window as its child. Since it is not
  // modal, the shortcuts can be tried while it is open.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void MainWindow::showAbout() {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About dynnet"),
                              QStringLiteral("dynnet %1\nAnimates a network whose edges change over time.")
                                  .arg(QApplication::applicationVersion()),
                              QMessageBox::Close, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void MainWindow::setFullScreenMode(bool on) {
  // Returns only when the window and the action both agree with `on`. A click has already switched
  // the action while the window has yet to follow, and a window manager changes the window while
  // the action lags behind; in both cases there is work left to do.
  if (on == isFullScreen() && fullScreenAction_->isChecked() == on) return;
  if (on) {
    // Remembered because the panel may have been hidden before, and leaving full screen must not
    // bring it up then.
    panelBeforeFullScreen_ = panelScroll_->isVisible();
    panelScroll_->hide();
    ui_->findNode->hide();
    menuBar()->hide();
    statusBar()->hide();
    showFullScreen();
  } else {
    panelScroll_->setVisible(panelBeforeFullScreen_ && showPanelAction_->isChecked());
    ui_->findNode->show();
    menuBar()->show();
    statusBar()->show();
    showNormal();
  }
  // For the calls that do not come from the menu: Esc and the window manager.
  fullScreenAction_->setChecked(on);
  if (auto* leave = findChild<QShortcut*>(QStringLiteral("leaveFullScreen"))) leave->setEnabled(on);
}

// Change events can arrive during construction, before buildMenus() has made the action, hence the
// check for null. The old state is looked at so that only a real step out of full screen counts,
// and not a change such as minimizing. showNormal() can lead here while the action is still
// checked; the nested call then makes the same settings once more.
void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The window manager may take the window out of full screen itself.
  if (event->type() == QEvent::WindowStateChange && fullScreenAction_ != nullptr &&
      fullScreenAction_->isChecked() && !isFullScreen() &&
      (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen)) {
    setFullScreenMode(false);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only a drag that is accepted here can be dropped later; links to other places and plain text
  // are turned away at the window's edge.
  if (!urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // Of several files only the first is opened, in the same way as a typed path.
  enterDataSet(urls.first().toLocalFile());
}
