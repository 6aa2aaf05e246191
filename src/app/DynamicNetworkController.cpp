#include "app/DynamicNetworkController.h"

#include <cstring>

#include <QCheckBox>
#include <QLineEdit>
#include <utility>

#include "app/BackgroundLoad.h"
#include "app/TextFieldValues.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"


DynamicNetworkController::DynamicNetworkController(DynamicNetworkOpenGLView* view,
                                                   std::vector<PanelField> fields, QObject* parent)
    : QObject(parent), fields_(std::move(fields)), view_(view) {
  // The loading thread says when its load has moved on (often enough for a
  // progress bar that moves smoothly) and when it is done.
  connect(this, &DynamicNetworkController::loadFinished, this, &DynamicNetworkController::finishLoad,
          Qt::QueuedConnection);
  connect(
      this, &DynamicNetworkController::loadMovedOn, this,
      [this](quint64 serial) {
        if (load_ && serial == loadSerial_) {
          emit loadProgress(load_->bytesRead(), load_->bytesTotal(), load_->recordsTaken());
        }
      },
      Qt::QueuedConnection);
}

DynamicNetworkController::~DynamicNetworkController() {
  load_.reset();  // a load in progress is cancelled and never installed
  // The view may outlive the controller by a moment while the window is
  // taken down; it must not draw a model that is gone.
  if (view_ != nullptr && view_->model() == model_.get()) view_->setModel(nullptr);
}

void DynamicNetworkController::connectFields() {
  for (const PanelField& field : fields_) {
    if (field.setting != nullptr) {
      const Setting* row = field.setting;
      QWidget* widget = field.widget;
      row->connect(widget, this, [this, row, widget] { editSetting(*row, widget); });
    } else if (field.action != nullptr && field.connect != nullptr) {
      field.connect(field.widget, this, field.action);
    }
  }
}

void DynamicNetworkController::showField(const PanelField& field) {
  if (field.setting != nullptr) {
    field.setting->show(field.widget, targets());
  } else if (field.show != nullptr) {
    field.show(field.widget, *this);
  }
}

void DynamicNetworkController::editSetting(const Setting& row, QObject* sender) {
  auto* widget = qobject_cast<QWidget*>(sender);
  if (widget == nullptr || !row.fits(widget)) return;
  const auto* text = qobject_cast<const QLineEdit*>(widget);
  const QString typed = text != nullptr ? text->text() : QString();
  const std::string refused = row.edit(widget, targets());
  if (refused.empty()) {
    // The model's setters ask for no redraw; some of its settings (the time
    // window, the node rule) change the picture at once.
    if (row.owner == SettingOwner::Model && view_ != nullptr) view_->update();
    // A look sets other settings: the panel shows them.
    if (std::string(row.info.name) == "look") setAllFields();
    return;
  }
  QString label = QString::fromUtf8(row.info.label);
  if (label.endsWith(':')) label.chop(1);
  emit settingRefused(QStringLiteral("%1: '%2' refused (%3); kept %4")
                          .arg(label, typed, QString::fromStdString(refused),
                               QString::fromStdString(row.textInForce(targets()))));
}

void DynamicNetworkController::editNamed(const char* name, QObject* sender) {
  if (const Setting* row = findSetting(name)) editSetting(*row, sender);
}

void DynamicNetworkController::applySettings(const std::vector<GivenSetting>& settings) {
  given_ = settings;
  ::applySettings(settings, targets());
  setAllFields();
}

bool DynamicNetworkController::chooseSetting(const char* name, const std::string& text) {
  const Setting* row = findSetting(name);
  if (row == nullptr || view_ == nullptr || !model_) return false;
  const std::string refused = row->check(text);
  if (!refused.empty()) {
    QString label = QString::fromUtf8(row->info.label);
    if (label.endsWith(':')) label.chop(1);
    emit settingRefused(QStringLiteral("%1: '%2' refused (%3); kept %4")
                            .arg(label, QString::fromStdString(text), QString::fromStdString(refused),
                                 QString::fromStdString(row->textInForce(targets()))));
    return false;
  }
  row->apply(targets(), text);
  setAllFields();
  view_->update();
  return true;
}

void DynamicNetworkController::awakeFromNib() {
  model_ = std::make_unique<DynamicNetwork>();
  if (view_ != nullptr) view_->setModel(model_.get());
  setAllFields();
}

void DynamicNetworkController::showSetting(const char* name) {
  for (const PanelField& field : fields_) {
    if (field.setting != nullptr && std::strcmp(field.setting->info.name, name) == 0) showField(field);
  }
}

void DynamicNetworkController::setAllFields() {
  if (view_ == nullptr || !model_) return;
  for (const PanelField& field : fields_) showField(field);
}

void DynamicNetworkController::resetPositions(QObject* /*sender*/) {
  if (model_) model_->resetPositions();
  if (view_ != nullptr) view_->update();
}

void DynamicNetworkController::setAnimationRate(QObject* sender) { editNamed("animation-rate", sender); }

void DynamicNetworkController::setDataSet(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (!model_ || field == nullptr) return;
  const std::string path = stringValue(field);
  // The path in force is not read again; while there is none, every text
  // (the empty one too) differs from it.
  // The path being read already is not read again either.
  if (load_ && load_->path() == path) return;
  if (model_->path() && *model_->path() == path) {
    // Back to the path in force while another loads: that load is given
    // up, so that the field and the model agree again.
    cancelLoad();
    return;
  }
  startLoad(path);
}

QString DynamicNetworkController::loadingPath() const {
  return load_ ? QString::fromStdString(load_->path()) : QString();
}

void DynamicNetworkController::startLoad(const std::string& path) {
  // Another file opened while one loads: the first is given up, and said
  // to be once the new one is under way, so that whoever hears of it sees
  // that another load is running (loading()) and not that loading stopped.
  const bool replacing = load_ != nullptr;
  const QString previous = loadingPath();
  load_.reset();
  loadClock_.start();
  const quint64 serial = ++loadSerial_;
  load_ = std::make_unique<BackgroundLoad>(
      path, model_->readLimit(), model_->readOptions(), [this, serial] { emit loadFinished(serial); },
      [this, serial] { emit loadMovedOn(serial); });
  if (replacing) emit loadCancelled(previous);
  emit loadStarted(QString::fromStdString(path));
}

void DynamicNetworkController::reloadDataSet() {
  if (!model_) return;
  if (load_) {
    const std::string path = load_->path();  // startLoad ends the load that holds it
    startLoad(path);  // the load in progress reads with the old options
  } else if (model_->path() && !model_->path()->empty()) {
    startLoad(*model_->path());
  }
}

void DynamicNetworkController::openDataSet(const std::string& path) {
  if (model_) startLoad(path);
}

void DynamicNetworkController::cancelLoad() {
  if (!load_) return;
  const QString path = loadingPath();
  stopLoad();
  showDataSetPath();
  emit loadCancelled(path);
}

void DynamicNetworkController::stopLoad() { load_.reset(); }

void DynamicNetworkController::finishLoad(quint64 serial) {
  // A load replaced or given up since it finished is not installed.
  if (!load_ || serial != loadSerial_) return;
  const std::string path = load_->path();
  LoadedDataSet loaded = load_->take();
  stopLoad();
  // Columns chosen that the file does not have: refused with the reason,
  // as a file that cannot be read is, and the data set shown stays.
  if (loaded.readError.empty() && !loaded.cancelled && !loaded.records.report.columnError.empty()) {
    loaded.readError = loaded.records.report.columnError;
  }

  // The one step that changes the model, as setPath would have made it;
  // it works out what the load came to.
  const LoadOutcome* outcome = model_->installLoaded(path, std::move(loaded));
  if (outcome == nullptr) {
    emit loadCancelled(QString::fromStdString(path));
    return;
  }
  LoadReport report{*outcome, 0.0};
  // A look other than classic follows the data: worked out again for this
  // data set, with the command line's settings over it.
  if (view_ != nullptr && view_->look() != Look::kClassic) {
    view_->setLook(view_->look());
    ::applySettings(given_, targets());
  }
  // The panel as setAllFields shows it, but for a text field being edited
  // right now: the load ended while the user typed, and the typing stays.
  for (const PanelField& field : fields_) {
    const auto* text = qobject_cast<const QLineEdit*>(field.widget);
    if (text != nullptr && text->hasFocus() && text->isModified()) continue;
    showField(field);
  }
  if (view_ != nullptr) {
    // The selection named a node of the data set just replaced.
    if (report.outcome.kind != LoadOutcome::Kind::CannotOpen) view_->clearSelection();
    view_->update();
  }
  report.seconds = static_cast<double>(loadClock_.nsecsElapsed()) / 1e9;
  emit loadEnded(report);
}

void DynamicNetworkController::showDataSetPath() {
  for (const PanelField& field : fields_) {
    if (field.action == static_cast<PanelField::Action>(&DynamicNetworkController::setDataSet) &&
        field.show != nullptr) {
      field.show(field.widget, *this);
    }
  }
}

void DynamicNetworkController::setDrawingBounds(QObject* sender) { editNamed("drawing-bounds", sender); }

void DynamicNetworkController::setInitRegion(QObject* sender) { editNamed("init-region", sender); }

void DynamicNetworkController::setLineColor(QObject* sender) { editNamed("line-color", sender); }

void DynamicNetworkController::setModelFrameSkip(QObject* sender) { editNamed("model-frame-skip", sender); }

void DynamicNetworkController::setPointColor(QObject* sender) { editNamed("point-color", sender); }

void DynamicNetworkController::setPointSize(QObject* sender) { editNamed("point-size", sender); }

void DynamicNetworkController::setRepelForce(QObject* sender) { editNamed("repel-force", sender); }

void DynamicNetworkController::setRepelFrameSkip(QObject* sender) { editNamed("repel-frame-skip", sender); }

void DynamicNetworkController::setSpringConstant(QObject* sender) { editNamed("spring-constant", sender); }

void DynamicNetworkController::setAnimationEnabled(QObject* sender) {
  auto* box = qobject_cast<QCheckBox*>(sender);
  if (box == nullptr) return;
  if (!model_ || !model_->path() || model_->path()->empty() || !model_->loadError().empty()) {
    // Refused: no data set to play, or the path in force could not be
    // read. Turning the box off from inside its own change signal sends
    // this action once more, which refuses again and changes nothing
    // further. A clock still running (a data set that played on when an
    // unreadable path was entered) stops with the box.
    box->setCheckState(Qt::Unchecked);
    if (view_ != nullptr) view_->stop();
    return;
  }
  if (view_ == nullptr) return;
  if (box->checkState() == Qt::Checked) {
    view_->play();
  } else {
    view_->stop();
  }
}
