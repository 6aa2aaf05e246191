#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
// The OpenGL calls and types, as a QOpenGLWidget's header gives them.
#include <QOpenGLContext>
#include <QWidget>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "model/AnimationClock.h"
#include "model/Look.h"
#include "platform/Geometry.h"
#include "view/NetworkPainter.h"
#include "view/OneShotTickScheduler.h"

class DynamicNetwork;
class FrameThread;
class QLabel;
class QOffscreenSurface;
class QPaintEngine;
class QPainter;

// The view that shows the network: every node as a square point, every
// active edge as a line, within a rectangle of model coordinates (the drawing
// bounds) that fills the whole view. It also runs the animation clock, a
// chain of one-shot timer ticks that moves the model through time, and picks
// the node under a press of the primary (left) mouse button, showing its
// name in a label at the top-right corner (placed when the view is first
// shown, then kept at that corner as the view is resized). The selected
// node is drawn white, once more over everything else.
//
// Moving about: the wheel zooms about the point under the pointer (that
// point stays under it); a drag with the middle button, or with the left
// button once the press has moved QApplication::startDragDistance() pixels,
// pans (the picture follows the pointer); the + and - keys zoom about the
// centre (the view takes the keyboard focus when clicked). A left press
// picks on the press, as always; a drag that follows it pans and keeps what
// the press selected. Every change of the bounds goes through
// setDrawingBounds.
//
// While the clock plays, the view redraws at most at the screen's refresh
// rate (60 per second where the screen does not say): the clock keeps
// ticking at its own rate and the picture shows the latest time.
//
// The view composes parts that each have their rule in a file of their own:
// the clock (model/AnimationClock.h) on a Qt timer, picking
// (model/NodePicking.h), the drawing (view/NetworkPainter.h) and the name
// label (view/NameLabel.h).
//
// It draws with OpenGL 1.x fixed-function calls, so it needs a compatibility
// profile context: call setDefaultSurfaceFormat() before the QApplication is
// created.
//
// The view is a native window of its own that OpenGL draws on directly and
// swaps, beside the window's other widgets: a frame costs the drawing and
// the swap of the view's area, and the rest of the window is not composed
// again with it (as it is around a QOpenGLWidget, whose drawing goes into a
// texture that the whole window is then drawn with). It offers what a
// QOpenGLWidget does for drawing: initializeGL and paintGL to override,
// makeCurrent, doneCurrent, context, isValid and grabFramebuffer.
//
// The frames it shows are drawn on a thread of its own (drawsOnThread):
// each repaint copies what the frame needs (view/FramePlan.h: positions,
// active edges, looks; the overlay's and the label's pictures) and hands
// it to that thread, which draws it with a context of its own and swaps,
// so the clock's ticks never wait for a drawing or a swap. A frame that
// comes while one is being drawn is dropped, and the latest picture is
// handed over once that one is shown. The picture is the same as drawn on
// the main thread, pixel for pixel. grabFramebuffer, QWidget::grab and the
// frames of a view that does not draw on the thread go through paintGL on
// the calling thread, with context().
class DynamicNetworkOpenGLView : public QWidget {
  Q_OBJECT

 public:
  explicit DynamicNetworkOpenGLView(QWidget* parent = nullptr);
  // The context goes before the window it draws on.
  ~DynamicNetworkOpenGLView() override;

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
  // Whether lines fade as their edges age through a time window of a
  // length (view/NetworkPainter.h); off by default.
  bool fadeEdges() const { return paint_.fadeEdges; }
  void setFadeEdges(bool fade);
  // Whether the camera follows the shown nodes: every frame glides the
  // drawing bounds toward their box with a margin of 5 % at the view's
  // proportions, eased over about half a second (view/ViewBounds.h). A zoom
  // or a pan by the user turns it off; F turns it on and off.
  bool follow() const { return paint_.followNodes; }
  void setFollow(bool follow);
  // Everything the frames are drawn with but the model.
  const NetworkPaintSettings& paintSettings() const { return paint_; }
  // Any setting of the picture by its field of NetworkPaintSettings (the
  // settings table's rows of such fields use these); setting one redraws.
  template <typename T>
  T paintSetting(T NetworkPaintSettings::*field) const {
    return paint_.*field;
  }
  template <typename T>
  void setPaintSetting(T NetworkPaintSettings::*field, const std::type_identity_t<T>& value) {
    paint_.*field = value;
    update();
  }

  // The animation clock. play starts a chain of ticks (after checking that
  // there is a data set to play), stop lets every pending tick end its
  // chain. advanceTime is one tick: a step of 0.1 s or a jump to the next
  // time stamp, then the next tick is scheduled.
  void play();
  void stop();
  void advanceTime();
  // Wraps t into the model's time range and moves the model there.
  void setTime(double t);
  // Playback paced in data time: data seconds per second of playback (each
  // tick moves the time on by speed × animationRate, never jumping); 0,
  // the default, keeps the clock of stamps.
  double speed() const { return clock_.speed(); }
  void setSpeed(double dataSecondsPerSecond) { clock_.setSpeed(dataSecondsPerSecond); }
  // The rule of the ticks that the view's timers drive.
  Playback& playback() { return clock_.playback(); }
  // A look (model/Look.h): sets the time window, the node rule and the
  // placement of the model shown, and the view's fading, speed and line
  // colour, to the look's values for the data set shown (classic: the
  // defaults). The program sets it again after every load, so that the
  // activity look follows the data.
  Look look() const { return look_; }
  void setLook(Look look);
  // The model's time, or 0 without a model.
  double time() const;

  // The view's OpenGL context, made on its first paint; null before that or
  // when none could be made (isValid() false then).
  QOpenGLContext* context() const { return context_; }
  bool isValid() const;
  // Makes the view's context current on its window (whose framebuffer is
  // then the default one), or releases it. makeCurrent does nothing before
  // the view has a context.
  void makeCurrent();
  void doneCurrent();
  // Draws a frame (paintGL, as a repaint does) into a framebuffer of the
  // view's size and gives it: the picture the view shows, without the name
  // label. A null image when the view cannot draw.
  QImage grabFramebuffer();

  // Whether the frames shown are drawn on the view's own thread (above),
  // not by paintGL on the main thread. By default they are for this class,
  // and not for a class derived from it, whose paintGL draws every frame as
  // it always has; setDrawOnThread chooses either. They are drawn by
  // paintGL all the same where OpenGL cannot draw on another thread, or
  // the context has no fixed-function drawing.
  bool drawsOnThread() const;
  void setDrawOnThread(bool onThread);

  bool playing() const { return clock_.playing(); }
  int32_t selectedNode() const { return paint_.selectedNode; }
  QLabel* selectedEmployee() const { return selectedEmployee_; }

 public slots:
  // Sets the drawing bounds to the box around the nodes whose positions are
  // finite, with a margin of 5 % on each side, widened to the view's
  // proportions so that nothing is stretched. Nodes all at one point keep
  // the size of the bounds, centred on them. Nothing happens without a
  // model or without a node at a finite position.
  void fitToNodes();
  // Zooms about the centre of the view: a factor above 1 shows less (zoom
  // in), below 1 more. A factor that is not a finite number above 0, or a
  // zoom past what single precision can show, changes nothing.
  void zoomBy(double factor);
  // Selects the node with index `id` exactly as a press on it does: it is
  // drawn highlighted and its name shows in the label (an index without a
  // name gets the empty one). An id that is no node's index (below 0, or at
  // or past the node count) clears the selection as a miss does. Without a
  // model nothing happens.
  void selectNode(int32_t id);
  // Pans the drawing bounds, keeping their size, so that node `id` is at
  // the centre of the view; nothing for an id that is no node's or a node
  // at a position that is not finite.
  void centreOn(int32_t id);
  // Selects nothing and empties the label, then redraws; also without a
  // model. The view does not learn of loads by itself: the program calls
  // this after every load that read its file, whose ids name other nodes.
  void clearSelection();

 signals:
  // The selected node changed (selectNode, clearSelection, a press): the
  // node now selected, -1 for none.
  void selectionChanged(int32_t id);
  // A left click on a node that did not become a pan, on its release.
  void nodeClicked(int32_t id);
  // After each frame drawn (paintGL), whatever asked for it: the place to
  // show the time the frame shows (time()).
  void frameDrawn();
  // After every tick of the clock (several may come between two frames).
  void ticked();
  // From every setDrawingBounds (zoom, pan and fit included), with the
  // bounds now in force.
  void drawingBoundsChanged(Rect bounds);
  // When the camera starts or stops following the nodes (setFollow, F, or
  // a zoom or pan that turns it off).
  void followChanged(bool follow);

 protected:
  // Called once with the context current, before the first frame.
  virtual void initializeGL();
  // One frame into the framebuffer bound, over the viewport set to the
  // whole view.
  virtual void paintGL();
  void paintEvent(QPaintEvent* event) override;
  // None: OpenGL draws on the view's window itself.
  QPaintEngine* paintEngine() const override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Makes the context on the view's window when there is none yet and makes
  // it current; false when that cannot be done (reported once).
  bool prepareContext();
  // A frame for the screen handed to the drawing thread (or dropped while
  // it draws the one before); false when no thread can draw, and then the
  // frame is the caller's to draw.
  bool drawOnThread();
  // Called once a frame of the thread's is on the screen.
  void frameShown();
  // Before each frame: the camera's step and the frame's start.
  void beginFrame();
  void setViewport();
  // The name label, an ordinary child widget, drawn over the frame: the
  // view's own window shows only what OpenGL draws, so the label (with its
  // translucent background) is painted into each frame before the swap.
  void drawNameLabel(QPainter& painter);
  void placeNameLabel();
  void followResize();
  void reportNoOpenGL();
  // A redraw for the clock, no sooner than one refresh period after the
  // last frame.
  void requestFrame();
  double framePeriod() const;
  // The model point under a point of the widget (y downwards).
  Point modelPointAt(QPointF at) const;
  void zoomAbout(Point anchor, double factor);
  // One step of the camera that follows, before a frame is drawn.
  void followStep();
  // The view's size in pixels of the frame (device pixels).
  Size viewSize() const;
  void endDrag();

  // The clock's ticks are Qt timers with this view as their context: those
  // still pending when the view goes never fire.
  OneShotTickScheduler tickScheduler_{this};
  AnimationClock clock_{tickScheduler_, sharedTickCounter(), steadyTickTime()};
  // Everything of the picture but the model, the highlight included.
  NetworkPaintSettings paint_;
  QLabel* selectedEmployee_ = nullptr;

  // The clock's redraws wait here for the refresh period to pass.
  QTimer frameTimer_;
  QElapsedTimer sinceFrame_;  // from the start of the last frame drawn

  // A drag in progress: its button (NoButton: none), where it was pressed,
  // the bounds then, and whether it pans yet (a left press only pans once it
  // has moved far enough).
  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPointF dragFrom_;
  Rect dragBounds_{};
  bool panning_ = false;
  bool pressSelected_ = false;  // the left press in progress hit a node

  bool labelPlaced_ = false;
  // The label's top-right corner less the view's, kept across resizes.
  QPoint labelOffset_;
  bool noOpenGLReported_ = false;
  // Whether the last frame drawn was drawn while the camera followed (the
  // first frame of a follow glides by one refresh period).
  bool followedLastFrame_ = false;
  QOpenGLContext* context_ = nullptr;
  bool contextFailed_ = false;
  // While frames go to the thread, context() is made current here for the
  // frames drawn on the calling thread (into framebuffer objects), never
  // on the window the thread draws on.
  QOffscreenSurface* offscreen_ = nullptr;
  std::unique_ptr<FrameThread> frameThread_;
  std::optional<bool> drawOnThread_;
  bool threadFailed_ = false;
  // A frame was dropped: the latest picture goes to the thread once a
  // frame is shown.
  bool frameWanted_ = false;
  bool initialized_ = false;
  Look look_ = Look::kClassic;
};

// The animation clock's tick counter, shared by the whole process: it
// advances with every tick that does work and returns to 0 at each jump to
// the next time stamp.
int32_t animationTickCounter();

