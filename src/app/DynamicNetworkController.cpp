#include "app/DynamicNetworkController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <utility>

#include "app/BusyCursor.h"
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
    : QObject(parent), fields_(std::move(fields)), view_(view) {}

DynamicNetworkController::~DynamicNetworkController() {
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
  if (model_->path() && *model_->path() == path) return;
  {
    const BusyCursor busy;
    model_->setPath(path);
  }
  setAllFields();
  if (view_ != nullptr) view_->update();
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
