#pragma once

#include <QObject>
#include <memory>

class ColorWell;
class DynamicNetwork;
class DynamicNetworkOpenGLView;
class QCheckBox;
class QLineEdit;

// The control panel's controller. It creates the one model, hands it to the
// view, shows every setting in the panel, and turns each edit in the panel
// into a call on the view or the model. Every action reads its value from
// the control that sent it, never from the outlet of the same name.
//
// The settings live in the view and the model; the controller keeps none.
class DynamicNetworkController : public QObject {
  Q_OBJECT

 public:
  // The panel's widgets and the view, as the window description makes them.
  struct Outlets {
    QLineEdit* animationRate = nullptr;
    QLineEdit* dataSet = nullptr;
    QLineEdit* drawingBounds = nullptr;
    QLineEdit* edgeCount = nullptr;
    QLineEdit* initRegion = nullptr;
    ColorWell* lineColor = nullptr;
    QLineEdit* modelFrameSkip = nullptr;
    QLineEdit* nodeCount = nullptr;
    ColorWell* pointColor = nullptr;
    QLineEdit* pointSize = nullptr;
    QLineEdit* repelForce = nullptr;
    QLineEdit* repelFrameSkip = nullptr;
    QLineEdit* springConstant = nullptr;
    QLineEdit* timespan = nullptr;
    DynamicNetworkOpenGLView* view = nullptr;
  };

  explicit DynamicNetworkController(const Outlets& outlets, QObject* parent = nullptr);
  ~DynamicNetworkController() override;

  // Called once, after the window is set up: creates the model, gives it to
  // the view and fills the panel.
  void awakeFromNib();
  // Copies the current values of the view and the model into the panel.
  void setAllFields();

  DynamicNetwork* model() const { return model_.get(); }
  DynamicNetworkOpenGLView* view() const { return view_; }

 public slots:
  void resetPositions(QObject* sender);
  void setAnimationRate(QObject* sender);
  void setDataSet(QObject* sender);
  void setDrawingBounds(QObject* sender);
  void setInitRegion(QObject* sender);
  void setLineColor(QObject* sender);
  void setModelFrameSkip(QObject* sender);
  void setPointColor(QObject* sender);
  void setPointSize(QObject* sender);
  void setRepelForce(QObject* sender);
  void setRepelFrameSkip(QObject* sender);
  void setSpringConstant(QObject* sender);
  void setAnimationEnabled(QObject* sender);

 private:
  QLineEdit* animationRate_;
  QLineEdit* dataSet_;
  QLineEdit* drawingBounds_;
  QLineEdit* edgeCount_;
  QLineEdit* initRegion_;
  ColorWell* lineColor_;
  std::unique_ptr<DynamicNetwork> model_;
  QLineEdit* modelFrameSkip_;
  QLineEdit* nodeCount_;
  ColorWell* pointColor_;
  QLineEdit* pointSize_;
  QLineEdit* repelForce_;
  QLineEdit* repelFrameSkip_;
  QLineEdit* springConstant_;
  QLineEdit* timespan_;
  DynamicNetworkOpenGLView* view_;
};
