#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QString>

#include <cstdint>

#include "model/AnimationClock.h"
#include "platform/Geometry.h"
#include "view/NetworkPainter.h"
#include "view/OneShotTickScheduler.h"

class DynamicNetwork;
class QLabel;

// The view that shows the network: every node as a square point, every
// active edge as a line, within a rectangle of model coordinates (the drawing
// bounds) that fills the whole view. It also runs the animation clock, a
// chain of one-shot timer ticks that moves the model through time, and picks
// the node under a press of the primary (left) mouse button, showing its
// name in a label at the top-right corner.
//
// The view composes parts that each have their rule in a file of their own:
// the clock (model/AnimationClock.h) on a Qt timer, picking
// (model/NodePicking.h), the drawing (view/NetworkPainter.h) and the name
// label (view/NameLabel.h).
//
// It draws with OpenGL 1.x fixed-function calls, so it needs a compatibility
// profile context: call setDefaultSurfaceFormat() before the QApplication is
// created.
class DynamicNetworkOpenGLView : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit DynamicNetworkOpenGLView(QWidget* parent = nullptr);

  // The surface format every context of the process gets by default: a
  // compatibility profile (fixed-function drawing), a double-buffered surface
  // and a depth buffer of 32 bits asked (the closest size is given). Call it
  // before the QApplication exists.
  static void setDefaultSurfaceFormat();
  // Whether an OpenGL context that can draw with fixed-function calls can be
  // made at all; when not, `reason` (if given) says why. Needs the
  // QGuiApplication.
  static bool openGLAvailable(QString* reason = nullptr);

  DynamicNetwork* model() const { return clock_.model(); }
  void setModel(DynamicNetwork* model);
  float animationRate() const { return clock_.animationRate(); }
  void setAnimationRate(float rate);
  Rect drawingBounds() const { return paint_.drawingBounds; }
  void setDrawingBounds(Rect bounds);
  QColor lineColor() const { return paint_.lineColor; }
  void setLineColor(const QColor& color);
  QColor pointColor() const { return paint_.pointColor; }
  void setPointColor(const QColor& color);
  int32_t modelFrameSkip() const { return clock_.modelFrameSkip(); }
  void setModelFrameSkip(int32_t skip);
  int32_t pointSize() const { return paint_.pointSize; }
  void setPointSize(int32_t size);

  // The animation clock. play starts a chain of ticks (after checking that
  // there is a data set to play), stop lets every pending tick end its
  // chain. advanceTime is one tick: a step of 0.1 s or a jump to the next
  // time stamp, then the next tick is scheduled.
  void play();
  void stop();
  void advanceTime();
  // Wraps t into the model's time range and moves the model there.
  void setTime(double t);
  // The model's time, or 0 without a model.
  double time() const;

  bool playing() const { return clock_.playing(); }
  int32_t selectedNode() const { return paint_.selectedNode; }
  QLabel* selectedEmployee() const { return selectedEmployee_; }

 protected:
  void initializeGL() override;
  void paintGL() override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void selectNode(int32_t index);
  void placeNameLabel();
  void reportNoOpenGL();

  // The clock's ticks are Qt timers with this view as their context: those
  // still pending when the view goes never fire.
  OneShotTickScheduler tickScheduler_{this};
  AnimationClock clock_{tickScheduler_};
  // Everything of the picture but the model, the highlight included.
  NetworkPaintSettings paint_;
  QLabel* selectedEmployee_ = nullptr;

  bool labelPlaced_ = false;
  bool noOpenGLReported_ = false;
};

// The animation clock's tick counter, shared by the whole process: it
// advances with every tick that does work and returns to 0 at each jump to
// the next time stamp.
int32_t animationTickCounter();

