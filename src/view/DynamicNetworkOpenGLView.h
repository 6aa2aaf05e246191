#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QString>

#include <cstdint>

#include "platform/Geometry.h"

class DynamicNetwork;
class QLabel;

// The view that shows the network: every node as a square point, every
// active edge as a line, within a rectangle of model coordinates (the drawing
// bounds) that fills the whole view. It also runs the animation clock, a
// chain of one-shot timer ticks that moves the model through time, and picks
// the node under a mouse press, showing its name in a label at the top-right
// corner.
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

  DynamicNetwork* model() const { return model_; }
  void setModel(DynamicNetwork* model);
  float animationRate() const { return animationRate_; }
  void setAnimationRate(float rate);
  Rect drawingBounds() const { return drawingBounds_; }
  void setDrawingBounds(Rect bounds);
  QColor lineColor() const { return lineColor_; }
  void setLineColor(const QColor& color);
  QColor pointColor() const { return pointColor_; }
  void setPointColor(const QColor& color);
  int32_t modelFrameSkip() const { return modelFrameSkip_; }
  void setModelFrameSkip(int32_t skip);
  int32_t pointSize() const { return pointSize_; }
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

  bool playing() const { return playing_; }
  int32_t selectedNode() const { return selectedNode_; }
  QLabel* selectedEmployee() const { return selectedEmployee_; }

 protected:
  void initializeGL() override;
  void paintGL() override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void scheduleTick();
  void placeNameLabel();
  void reportNoOpenGL();

  DynamicNetwork* model_ = nullptr;
  float animationRate_ = 0.0003f;
  Rect drawingBounds_{{-0.5f, -0.5f}, {2.0f, 2.0f}};
  QColor lineColor_;
  QColor pointColor_;
  int32_t modelFrameSkip_ = 2;
  int32_t pointSize_ = 4;
  bool playing_ = false;
  int32_t selectedNode_ = -1;
  QLabel* selectedEmployee_ = nullptr;

  bool labelPlaced_ = false;
  bool noOpenGLReported_ = false;
  QLabel* noOpenGLNotice_ = nullptr;
};

// The animation clock's tick counter, shared by the whole process: it
// advances with every tick that does work and returns to 0 at each jump to
// the next time stamp.
int32_t animationTickCounter();

