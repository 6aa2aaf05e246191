#include "app/DynamicNetworkController.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/BusyCursor.h"
#include "app/TextFieldValues.h"
#include "model/DynamicNetwork.h"
#include "platform/RectText.h"
#include "platform/qt/ColorWell.h"
#include "view/DynamicNetworkOpenGLView.h"

DynamicNetworkController::DynamicNetworkController(const Outlets& outlets, QObject* parent)
    : QObject(parent),
      animationRate_(outlets.animationRate),
      dataSet_(outlets.dataSet),
      drawingBounds_(outlets.drawingBounds),
      edgeCount_(outlets.edgeCount),
      initRegion_(outlets.initRegion),
      lineColor_(outlets.lineColor),
      modelFrameSkip_(outlets.modelFrameSkip),
      nodeCount_(outlets.nodeCount),
      pointColor_(outlets.pointColor),
      pointSize_(outlets.pointSize),
      repelForce_(outlets.repelForce),
      repelFrameSkip_(outlets.repelFrameSkip),
      springConstant_(outlets.springConstant),
      timespan_(outlets.timespan),
      view_(outlets.view) {}

DynamicNetworkController::~DynamicNetworkController() {
  // The view may outlive the controller by a moment while the window is
  // taken down; it must not draw a model that is gone.
  if (view_ != nullptr && view_->model() == model_.get()) view_->setModel(nullptr);
}

void DynamicNetworkController::awakeFromNib() {
  model_ = std::make_unique<DynamicNetwork>();
  if (view_ != nullptr) view_->setModel(model_.get());
  setAllFields();
}

void DynamicNetworkController::setAllFields() {
  if (view_ == nullptr || !model_) return;
  DynamicNetwork& model = *model_;
  setFloatValue(animationRate_, view_->animationRate());
  setStringValue(dataSet_, model.path().value_or(std::string()));
  setStringValue(drawingBounds_, stringFromRect(view_->drawingBounds()));
  setIntValue(edgeCount_, model.edgeCount());
  setStringValue(initRegion_, stringFromRect(model.initRegion()));
  lineColor_->setColor(view_->lineColor());
  setIntValue(modelFrameSkip_, view_->modelFrameSkip());
  setIntValue(nodeCount_, model.nodeCount());
  pointColor_->setColor(view_->pointColor());
  setIntValue(pointSize_, view_->pointSize());
  setFloatValue(repelForce_, model.repelForce());
  setIntValue(repelFrameSkip_, model.repelFrameSkip());
  setFloatValue(springConstant_, model.springConstant());
  setIntValue(timespan_, model.timespan());
}

void DynamicNetworkController::resetPositions(QObject* /*sender*/) {
  if (model_) model_->resetPositions();
  if (view_ != nullptr) view_->update();
}

void DynamicNetworkController::setAnimationRate(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || view_ == nullptr) return;
  view_->setAnimationRate(static_cast<float>(doubleValue(field)));
}

void DynamicNetworkController::setDataSet(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (!model_ || field == nullptr) return;
  const std::string path = stringValue(field);
  // The path in force is not read again; while there is none, every text
  // (the empty one too) differs from it.
  if (model_->path() && *model_->path() == path) return;
  {
    const BusyCursor busy;
    model_->setPath(path);
  }
  setAllFields();
  if (view_ != nullptr) view_->update();
}

void DynamicNetworkController::setDrawingBounds(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || view_ == nullptr) return;
  view_->setDrawingBounds(rectFromString(stringValue(field)));
  setStringValue(field, stringFromRect(view_->drawingBounds()));
}

void DynamicNetworkController::setInitRegion(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || !model_) return;
  model_->setInitRegion(rectFromString(stringValue(field)));
  setStringValue(field, stringFromRect(model_->initRegion()));
}

void DynamicNetworkController::setLineColor(QObject* sender) {
  auto* well = qobject_cast<ColorWell*>(sender);
  if (well == nullptr || view_ == nullptr) return;
  view_->setLineColor(well->color());
}

void DynamicNetworkController::setModelFrameSkip(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || view_ == nullptr) return;
  view_->setModelFrameSkip(intValue(field));
}

void DynamicNetworkController::setPointColor(QObject* sender) {
  auto* well = qobject_cast<ColorWell*>(sender);
  if (well == nullptr || view_ == nullptr) return;
  view_->setPointColor(well->color());
}

void DynamicNetworkController::setPointSize(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || view_ == nullptr) return;
  view_->setPointSize(intValue(field));
}

void DynamicNetworkController::setRepelForce(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || !model_) return;
  model_->setRepelForce(static_cast<float>(doubleValue(field)));
}

void DynamicNetworkController::setRepelFrameSkip(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || !model_) return;
  model_->setRepelFrameSkip(intValue(field));
}

void DynamicNetworkController::setSpringConstant(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field == nullptr || !model_) return;
  model_->setSpringConstant(static_cast<float>(doubleValue(field)));
}

void DynamicNetworkController::setAnimationEnabled(QObject* sender) {
  auto* box = qobject_cast<QCheckBox*>(sender);
  if (box == nullptr) return;
  if (!model_ || !model_->path() || model_->path()->empty()) {
    // Refused: no data set to play. Turning the box off from inside its own
    // change signal sends this action once more, which refuses again and
    // changes nothing further.
    box->setCheckState(Qt::Unchecked);
    return;
  }
  if (view_ == nullptr) return;
  if (box->checkState() == Qt::Checked) {
    view_->play();
  } else {
    view_->stop();
  }
}
