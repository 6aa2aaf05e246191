#include "app/DynamicNetworkController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <utility>

#include "app/BackgroundLoad.h"
#include "app/TextFieldValues.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

using panel::Colour;
using panel::FloatText;
using panel::IntText;
using panel::RectText;
using View = DynamicNetworkOpenGLView;

DynamicNetworkController::DynamicNetworkController(DynamicNetworkOpenGLView* view,
                                                   std::vector<PanelField> fields, QObject* parent)
    : QObject(parent), fields_(std::move(fields)), view_(view) {
  // Often enough for a progress bar that moves smoothly.
  progressTimer_.setInterval(15);
  connect(&progressTimer_, &QTimer::timeout, this, [this] {
    if (load_) emit loadProgress(load_->bytesRead(), load_->bytesTotal(), load_->recordsTaken());
  });
  connect(this, &DynamicNetworkController::loadFinished, this, &DynamicNetworkController::finishLoad,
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
    if (field.action != nullptr && field.connect != nullptr) field.connect(field.widget, this, field.action);
  }
}

void DynamicNetworkController::awakeFromNib() {
  model_ = std::make_unique<DynamicNetwork>();
  if (view_ != nullptr) view_->setModel(model_.get());
  setAllFields();
}

void DynamicNetworkController::setAllFields() {
  if (view_ == nullptr || !model_) return;
  for (const PanelField& field : fields_) {
    if (field.show != nullptr) field.show(field.widget, *this);
  }
}

void DynamicNetworkController::resetPositions(QObject* /*sender*/) {
  if (model_) model_->resetPositions();
  if (view_ != nullptr) view_->update();
}

void DynamicNetworkController::setAnimationRate(QObject* sender) {
  setValue<FloatText, &View::setAnimationRate, &View::animationRate>(sender);
}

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
  load_ = std::make_unique<BackgroundLoad>(path, model_->readLimit(), model_->readOptions(),
                                           [this, serial] { emit loadFinished(serial); });
  progressTimer_.start();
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

void DynamicNetworkController::cancelLoad() {
  if (!load_) return;
  const QString path = loadingPath();
  stopLoad();
  showDataSetPath();
  emit loadCancelled(path);
}

void DynamicNetworkController::stopLoad() {
  load_.reset();
  progressTimer_.stop();
}

void DynamicNetworkController::finishLoad(quint64 serial) {
  // A load replaced or given up since it finished is not installed.
  if (!load_ || serial != loadSerial_) return;
  const std::string path = load_->path();
  LoadedDataSet loaded = load_->take();
  stopLoad();

  // The one step that changes the model, as setPath would have made it;
  // it works out what the load came to.
  const LoadOutcome* outcome = model_->installLoaded(path, std::move(loaded));
  if (outcome == nullptr) {
    emit loadCancelled(QString::fromStdString(path));
    return;
  }
  LoadReport report{*outcome, 0.0};
  // The panel as setAllFields shows it, but for a text field being edited
  // right now: the load ended while the user typed, and the typing stays.
  for (const PanelField& field : fields_) {
    if (field.show == nullptr) continue;
    const auto* text = qobject_cast<const QLineEdit*>(field.widget);
    if (text != nullptr && text->hasFocus() && text->isModified()) continue;
    field.show(field.widget, *this);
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

void DynamicNetworkController::setDrawingBounds(QObject* sender) {
  setValue<RectText, &View::setDrawingBounds, &View::drawingBounds>(sender);
}

void DynamicNetworkController::setInitRegion(QObject* sender) {
  setValue<RectText, &DynamicNetwork::setInitRegion, &DynamicNetwork::initRegion>(sender);
}

void DynamicNetworkController::setLineColor(QObject* sender) {
  setValue<Colour, &View::setLineColor, &View::lineColor>(sender);
}

void DynamicNetworkController::setModelFrameSkip(QObject* sender) {
  setValue<IntText, &View::setModelFrameSkip, &View::modelFrameSkip>(sender);
}

void DynamicNetworkController::setPointColor(QObject* sender) {
  setValue<Colour, &View::setPointColor, &View::pointColor>(sender);
}

void DynamicNetworkController::setPointSize(QObject* sender) {
  setValue<IntText, &View::setPointSize, &View::pointSize>(sender);
}

void DynamicNetworkController::setRepelForce(QObject* sender) {
  setValue<FloatText, &DynamicNetwork::setRepelForce, &DynamicNetwork::repelForce>(sender);
}

void DynamicNetworkController::setRepelFrameSkip(QObject* sender) {
  setValue<IntText, &DynamicNetwork::setRepelFrameSkip, &DynamicNetwork::repelFrameSkip>(sender);
}

void DynamicNetworkController::setSpringConstant(QObject* sender) {
  setValue<FloatText, &DynamicNetwork::setSpringConstant, &DynamicNetwork::springConstant>(sender);
}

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
