#include "app/MainWindow.h"

#include "app/DynamicNetworkController.h"
#include "app/PanelFields.h"
#include "ui_MainWindow.h"

#include <algorithm>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()) {
  ui_->setupUi(this);

  controller_ = std::make_unique<DynamicNetworkController>(ui_->view, panelFields(*ui_));

  alignPanelLabels();
  controller_->connectFields();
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

void MainWindow::enterDataSet(const QString& path) {
  ui_->dataSet->setText(path);
  emit ui_->dataSet->editingFinished();
}

void MainWindow::switchAnimationOn() { ui_->animationEnabled->setCheckState(Qt::Checked); }
