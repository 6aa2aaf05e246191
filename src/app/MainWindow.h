#pragma once

#include <QMainWindow>
#include <memory>

class DynamicNetworkController;
class DynamicNetworkOpenGLView;

namespace Ui {
class MainWindow;
}

// The application's window, built from MainWindow.ui: the network view and
// beside it the control panel. Building it hands the panel's table of
// fields (app/PanelFields.h) to the controller, connects each control to
// its action (the control itself is the action's sender), then calls
// awakeFromNib once.
//
// Text fields send their action on Return and when the keyboard focus
// leaves them after an edit, colour wells when a colour is chosen, the check
// box when its state changes and the button when it is pressed.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  DynamicNetworkController* controller() const { return controller_.get(); }
  DynamicNetworkOpenGLView* view() const;

  // Puts `path` into the data set field and sends the field's action, as
  // if the user had typed it and pressed Return.
  void enterDataSet(const QString& path);
  // Switches "Animate" on; the check box sends its action.
  void switchAnimationOn();

 private:
  void alignPanelLabels();

  std::unique_ptr<Ui::MainWindow> ui_;
  // Declared after ui_ and so destroyed first, while the view still exists.
  std::unique_ptr<DynamicNetworkController> controller_;
};
