#include "app/MainWindow.h"

#include "app/DynamicNetworkController.h"
#include "ui_MainWindow.h"

#include <algorithm>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()) {
  ui_->setupUi(this);

  DynamicNetworkController::Outlets outlets;
  outlets.animationRate = ui_->animationRate;
  outlets.dataSet = ui_->dataSet;
  outlets.drawingBounds = ui_->drawingBounds;
  outlets.edgeCount = ui_->edgeCount;
  outlets.initRegion = ui_->initRegion;
  outlets.lineColor = ui_->lineColor;
  outlets.modelFrameSkip = ui_->modelFrameSkip;
  outlets.nodeCount = ui_->nodeCount;
  outlets.pointColor = ui_->pointColor;
  outlets.pointSize = ui_->pointSize;
  outlets.repelForce = ui_->repelForce;
  outlets.repelFrameSkip = ui_->repelFrameSkip;
  outlets.springConstant = ui_->springConstant;
  outlets.timespan = ui_->timespan;
  outlets.view = ui_->view;
  controller_ = std::make_unique<DynamicNetworkController>(outlets);

  alignPanelLabels();
  connectActions();
  controller_->awakeFromNib();

  // First use: typing a path and pressing Return opens it.
  ui_->dataSet->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() = default;

DynamicNetworkOpenGLView* MainWindow::view() const { return ui_->view; }

void MainWindow::alignPanelLabels() {
  // Each group of the panel lays out its own labels; giving them all the
  // width of the widest lines the fields of every group up in one column.
  const QList<QLabel*> labels = ui_->panel->findChildren<QLabel*>();
  int widest = 0;
  for (const QLabel* label : labels) widest = std::max(widest, label->sizeHint().width());
  for (QLabel* label : labels) label->setMinimumWidth(widest);
}

void MainWindow::connectActions() {
  DynamicNetworkController* controller = controller_.get();

  // Each text field with its action. editingFinished comes on Return and
  // when the focus leaves a field whose text was edited.
  using Action = void (DynamicNetworkController::*)(QObject*);
  const std::pair<QLineEdit*, Action> fields[] = {
      {ui_->animationRate, &DynamicNetworkController::setAnimationRate},
      {ui_->dataSet, &DynamicNetworkController::setDataSet},
      {ui_->drawingBounds, &DynamicNetworkController::setDrawingBounds},
      {ui_->initRegion, &DynamicNetworkController::setInitRegion},
      {ui_->modelFrameSkip, &DynamicNetworkController::setModelFrameSkip},
      {ui_->pointSize, &DynamicNetworkController::setPointSize},
      {ui_->repelForce, &DynamicNetworkController::setRepelForce},
      {ui_->repelFrameSkip, &DynamicNetworkController::setRepelFrameSkip},
      {ui_->springConstant, &DynamicNetworkController::setSpringConstant},
  };
  for (const auto& [field, action] : fields) {
    connect(field, &QLineEdit::editingFinished, controller,
            [controller, field = field, action = action] { (controller->*action)(field); });
  }

  const std::pair<ColorWell*, Action> wells[] = {
      {ui_->lineColor, &DynamicNetworkController::setLineColor},
      {ui_->pointColor, &DynamicNetworkController::setPointColor},
  };
  for (const auto& [well, action] : wells) {
    connect(well, &ColorWell::colorChosen, controller,
            [controller, well = well, action = action] { (controller->*action)(well); });
  }

  QCheckBox* animate = ui_->animationEnabled;
  connect(animate, &QCheckBox::stateChanged, controller,
          [controller, animate] { controller->setAnimationEnabled(animate); });

  QPushButton* reset = ui_->resetPositions;
  connect(reset, &QPushButton::clicked, controller,
          [controller, reset] { controller->resetPositions(reset); });
}

void MainWindow::enterDataSet(const QString& path) {
  ui_->dataSet->setText(path);
  emit ui_->dataSet->editingFinished();
}

void MainWindow::switchAnimationOn() { ui_->animationEnabled->setCheckState(Qt::Checked); }
