#include "view/DynamicNetworkOpenGLView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOffscreenSurface>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QWindow>
#include <QScreen>
#include <QWheelEvent>

#include <qopengl.h>

#include <cmath>
#include <typeinfo>

#include "model/DynamicNetwork.h"
#include "model/NodePicking.h"
#include "platform/SystemLog.h"
#include "view/FramePlan.h"
#include "view/FrameThread.h"
#include "view/NameLabel.h"
#include "view/NetworkOverlay.h"
#include "view/NodeLooks.h"
#include "view/OpenGLSupport.h"
#include "view/ViewBounds.h"

namespace {

// One notch of the wheel (120 eighths of a degree) and one key press zoom
// by this much.
constexpr double kZoomStep = 1.25;

}  // namespace

int32_t animationTickCounter() { return sharedTickCounter().value(); }

DynamicNetworkOpenGLView::DynamicNetworkOpenGLView(QWidget* parent) : QWidget(parent) {
  // A window of its own, drawn on by OpenGL alone: Qt paints no background
  // and keeps no picture of it; the widgets around it stay as they are.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  clock_.setTimeChangedHandler([this] { requestFrame(); });
  clock_.setTickHandler([this] { emit ticked(); });
  // The one tick that the clock runs at start-up; the view is not playing
  // yet, so it ends its chain at once.
  clock_.scheduleTick();
  // Placed once the view has its first geometry (showEvent).
  selectedEmployee_ = makeNameLabel(this);
  // The label stays a widget (its text, place, mouse and visibility as
  // ever) but Qt does not put it on the screen: the view's window shows
  // only what OpenGL draws, and each frame draws the label over the
  // network (drawNameLabel), its translucent background included.
  selectedEmployee_->setAttribute(Qt::WA_DontShowOnScreen);
  // A window of its own above the view's: Qt paints it, and the view's
  // frames do not cover it.
  selectedEmployee_->setAttribute(Qt::WA_NativeWindow);
  frameTimer_.setSingleShot(true);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { update(); });
  // Keys (+ and -) once clicked; the focus at start-up stays where it is.
  setFocusPolicy(Qt::ClickFocus);
}

DynamicNetworkOpenGLView::~DynamicNetworkOpenGLView() {
  frameThread_.reset();  // it draws on this view's window
  if (context_) context_->doneCurrent();
  delete context_;
  context_ = nullptr;
  delete offscreen_;
}

void DynamicNetworkOpenGLView::setDefaultSurfaceFormat() { setFixedFunctionDefaultSurfaceFormat(); }

bool DynamicNetworkOpenGLView::openGLAvailable(QString* reason) {
  return fixedFunctionOpenGLAvailable(reason);
}

void DynamicNetworkOpenGLView::setModel(DynamicNetwork* model) {
  clock_.setModel(model);
  update();
}

void DynamicNetworkOpenGLView::setAnimationRate(float rate) { clock_.setAnimationRate(rate); }

void DynamicNetworkOpenGLView::setDrawingBounds(Rect bounds) {
  paint_.drawingBounds = bounds;
  update();
  emit drawingBoundsChanged(bounds);
}

void DynamicNetworkOpenGLView::setLineColor(const QColor& color) {
  paint_.lineColor = color;
  update();
}

void DynamicNetworkOpenGLView::setPointColor(const QColor& color) {
  paint_.pointColor = color;
  update();
}

void DynamicNetworkOpenGLView::setModelFrameSkip(int32_t skip) { clock_.setModelFrameSkip(skip); }

void DynamicNetworkOpenGLView::setPointSize(int32_t size) {
  paint_.pointSize = size;
  update();
}

void DynamicNetworkOpenGLView::setFadeEdges(bool fade) {
  paint_.fadeEdges = fade;
  update();
}

void DynamicNetworkOpenGLView::setFollow(bool follow) {
  if (paint_.followNodes == follow) return;
  paint_.followNodes = follow;
  update();
  emit followChanged(follow);
}

void DynamicNetworkOpenGLView::setLook(Look look) {
  look_ = look;
  const LookValues values = applyLook(look, model());
  setSpeed(values.speed);
  setFadeEdges(values.fade);
  const auto& [red, green, blue, alpha] = values.lineColor;
  setLineColor(QColor::fromRgbF(red, green, blue, alpha));
  paint_.nodeSize = values.nodeSizeByActivity ? NodeSizeRule::Activity : NodeSizeRule::Fixed;
  paint_.nodeColor = values.nodeColorByRecency ? NodeColorRule::Recency : NodeColorRule::Fixed;
  paint_.labels = values.labels;
  setFollow(values.follow);
}

void DynamicNetworkOpenGLView::play() { clock_.play(); }
void DynamicNetworkOpenGLView::stop() { clock_.stop(); }
void DynamicNetworkOpenGLView::advanceTime() { clock_.advanceTime(); }
void DynamicNetworkOpenGLView::setTime(double t) { clock_.setTime(t); }
double DynamicNetworkOpenGLView::time() const { return clock_.time(); }

double DynamicNetworkOpenGLView::framePeriod() const {
  const QScreen* shownOn = screen();
  double rate = shownOn ? shownOn->refreshRate() : 0.0;
  if (!(rate >= 1.0 && rate <= 1000.0)) rate = 60.0;  // unknown, or not believable
  return 1.0 / rate;
}

void DynamicNetworkOpenGLView::requestFrame() {
  if (frameTimer_.isActive()) return;  // a redraw is coming at the period's end
  const double since = sinceFrame_.isValid() ? static_cast<double>(sinceFrame_.nsecsElapsed()) * 1e-9
                                             : 1e9;
  const double wait = framePeriod() - since;
  if (wait <= 0.0) {
    update();
    return;
  }
  frameTimer_.start(static_cast<int>(std::ceil(wait * 1000.0)));
}

void DynamicNetworkOpenGLView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!labelPlaced_) placeNameLabel();
}

void DynamicNetworkOpenGLView::placeNameLabel() {
  // Computed from the geometry the view has when it is first shown (laid
  // out by then); afterwards the label keeps that place relative to the
  // view's top-right corner as the view is resized.
  const QWidget* parent = isWindow() ? nullptr : parentWidget();
  const QRect frame = parent ? geometry() : QRect(QPoint(0, 0), size());
  const int parentHeight = parent ? parent->height() : height();
  const QRect label = nameLabelGeometry(frame, parentHeight);
  selectedEmployee_->setGeometry(label);
  labelOffset_ = QPoint(label.x() + label.width() - width(), label.y());
  labelPlaced_ = true;
}

void DynamicNetworkOpenGLView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (labelPlaced_) followResize();
}

void DynamicNetworkOpenGLView::followResize() {
  const int labelWidth = selectedEmployee_->width();
  selectedEmployee_->move(width() + labelOffset_.x() - labelWidth, labelOffset_.y());
}

Point DynamicNetworkOpenGLView::modelPointAt(QPointF at) const {
  // With the origin at the view's bottom-left corner, in single precision.
  const float viewHeight = static_cast<float>(height());
  const Point press{static_cast<float>(at.x()), viewHeight - static_cast<float>(at.y())};
  const Size viewSize{static_cast<float>(width()), viewHeight};
  return modelPointOfPress(press, viewSize, paint_.drawingBounds);
}

// A left press picks as it always has; it may become a pan if it moves. A
// middle press pans at once. Other buttons are left to the widget's default
// handling and change nothing here.
void DynamicNetworkOpenGLView::mousePressEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  if (button != Qt::LeftButton && button != Qt::MiddleButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (dragButton_ == Qt::NoButton) {
    dragButton_ = button;
    dragFrom_ = event->position();
    dragBounds_ = paint_.drawingBounds;
    panning_ = button == Qt::MiddleButton;
    if (panning_) setCursor(Qt::ClosedHandCursor);
  }
  if (button != Qt::LeftButton || !model()) return;
  const QPointF at = event->position();
  const DynamicNetwork& network = *model();
  const int32_t hit =
      network.nodeLife() == NodeLifeRule::kAll
          ? pickNode(network.nodes(), modelPointAt(at))
          : pickNode(network.nodes(), modelPointAt(at),
                     [&network](int32_t id) { return network.nodeShown(id); });
  pressSelected_ = hit >= 0;
  if (hit < 0) {
    clearSelection();
  } else {
    selectNode(hit);
  }
}

void DynamicNetworkOpenGLView::mouseMoveEvent(QMouseEvent* event) {
  if (dragButton_ == Qt::NoButton) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const QPointF moved = event->position() - dragFrom_;
  if (!panning_) {
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    panning_ = true;
    setCursor(Qt::ClosedHandCursor);
  }
  // From the bounds at the press, so that the point pressed stays under the
  // pointer however many moves come.
  const Point drag{static_cast<float>(moved.x()), -static_cast<float>(moved.y())};
  const Size viewSize{static_cast<float>(width()), static_cast<float>(height())};
  if (const auto panned = pannedBounds(dragBounds_, drag, viewSize)) {
    setFollow(false);  // the user moves the camera now
    setDrawingBounds(*panned);
  }
}

void DynamicNetworkOpenGLView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != dragButton_ || dragButton_ == Qt::NoButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool clicked = event->button() == Qt::LeftButton && !panning_ && pressSelected_;
  endDrag();
  if (clicked && paint_.selectedNode >= 0) emit nodeClicked(paint_.selectedNode);
}

void DynamicNetworkOpenGLView::endDrag() {
  if (panning_) unsetCursor();
  dragButton_ = Qt::NoButton;
  panning_ = false;
}

void DynamicNetworkOpenGLView::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y();
  if (notches == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  event->accept();
  if (panning_) return;  // the drag holds the point under the pointer
  zoomAbout(modelPointAt(event->position()), std::pow(kZoomStep, notches / 120.0));
}

void DynamicNetworkOpenGLView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // + without the shift
      zoomBy(kZoomStep);
      break;
    case Qt::Key_Minus:
      zoomBy(1.0 / kZoomStep);
      break;
    case Qt::Key_F:
      if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
      } else {
        setFollow(!follow());
      }
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void DynamicNetworkOpenGLView::zoomBy(double factor) {
  const Rect bounds = paint_.drawingBounds;
  const Point centre{bounds.origin.x + bounds.size.width / 2.0f,
                     bounds.origin.y + bounds.size.height / 2.0f};
  zoomAbout(centre, factor);
}

void DynamicNetworkOpenGLView::zoomAbout(Point anchor, double factor) {
  if (const auto zoomed = zoomedBounds(paint_.drawingBounds, anchor, factor)) {
    setFollow(false);  // the user moves the camera now
    setDrawingBounds(*zoomed);
  }
}

void DynamicNetworkOpenGLView::fitToNodes() {
  if (!model()) return;
  const Size viewSize{static_cast<float>(width()), static_cast<float>(height())};
  if (const auto fitted = boundsFittingNodes(model()->nodes(), viewSize, paint_.drawingBounds, 0.05,
                                             shownNodeMask(*model()))) {
    setDrawingBounds(*fitted);
  }
}

Size DynamicNetworkOpenGLView::viewSize() const {
  return {static_cast<float>(width()), static_cast<float>(height())};
}

void DynamicNetworkOpenGLView::followStep() {
  if (!paint_.followNodes || !model()) {
    followedLastFrame_ = false;
    return;
  }
  // Seconds since the last frame, at most a tenth (a frame late after a
  // pause does not jump); the first frame of a follow one refresh period.
  double elapsed = framePeriod();
  if (followedLastFrame_ && sinceFrame_.isValid()) {
    elapsed = std::min(0.1, static_cast<double>(sinceFrame_.nsecsElapsed()) * 1e-9);
  }
  followedLastFrame_ = true;
  const Rect current = paint_.drawingBounds;
  const auto target = boundsFollowingNodes(model()->nodes(), viewSize(), current, shownNodeMask(*model()));
  if (!target) return;
  const auto glided = glidedBounds(current, *target, elapsed);
  if (!glided) return;
  if (!boundsSettled(*glided, *target, viewSize())) {
    requestFrame();
  } else if (boundsSettled(current, *target, viewSize())) {
    return;  // there: the bounds stay as they are, and nothing is redrawn
  }
  paint_.drawingBounds = boundsSettled(*glided, *target, viewSize()) ? *target : *glided;
  emit drawingBoundsChanged(paint_.drawingBounds);
}

void DynamicNetworkOpenGLView::selectNode(int32_t id) {
  if (!model()) return;
  if (id < 0 || static_cast<size_t>(id) >= model()->nodes().size()) {
    clearSelection();
    return;
  }
  paint_.selectedNode = id;
  // A node without a name gets the empty one entered for it. A name the
  // model holds is read without making its map of names.
  std::string_view name = model()->nameOf(id);
  if (name.empty()) name = model()->uniqueNames()[id];
  selectedEmployee_->setText(nameLabelText(name));
  selectedEmployee_->setToolTip(nameLabelToolTip(name));
  update();
  emit selectionChanged(id);
}

void DynamicNetworkOpenGLView::centreOn(int32_t id) {
  if (!model() || id < 0 || static_cast<size_t>(id) >= model()->nodes().size()) return;
  const Node& node = model()->nodes()[static_cast<size_t>(id)];
  if (!std::isfinite(node.x) || !std::isfinite(node.y)) return;
  Rect bounds = paint_.drawingBounds;
  bounds.origin = {node.x - bounds.size.width / 2.0f, node.y - bounds.size.height / 2.0f};
  setDrawingBounds(bounds);
}

void DynamicNetworkOpenGLView::clearSelection() {
  paint_.selectedNode = -1;
  selectedEmployee_->setText(QString());
  selectedEmployee_->setToolTip(QString());
  update();  // a miss redraws too
  emit selectionChanged(-1);
}

void DynamicNetworkOpenGLView::initializeGL() {
  systemLog("prepareOpenGL");
  // The drawing needs the fixed-function pipeline; a context without it
  // would draw nothing, so say so instead of showing a dead view.
  if (lacksFixedFunctionDrawing(*context())) reportNoOpenGL();
}

QPaintEngine* DynamicNetworkOpenGLView::paintEngine() const { return nullptr; }

bool DynamicNetworkOpenGLView::isValid() const { return context_ && context_->isValid(); }

bool DynamicNetworkOpenGLView::drawsOnThread() const {
  const bool chosen = drawOnThread_.value_or(typeid(*this) == typeid(DynamicNetworkOpenGLView));
  return chosen && !threadFailed_ && !noOpenGLReported_ && QOpenGLContext::supportsThreadedOpenGL();
}

void DynamicNetworkOpenGLView::setDrawOnThread(bool onThread) {
  drawOnThread_ = onThread;
  if (!onThread) frameThread_.reset();
  update();
}

bool DynamicNetworkOpenGLView::prepareContext() {
  if (contextFailed_) return false;
  QWindow* window = windowHandle();
  if (!window) return false;  // not shown yet
  QSurface* surface = window;
  // Also for a native window made anew since the context was.
  if (window->surfaceType() != QSurface::OpenGLSurface) window->setSurfaceType(QSurface::OpenGLSurface);
  if (!context_) {
    context_ = new QOpenGLContext(this);
    context_->setFormat(QSurfaceFormat::defaultFormat());
    if (!context_->create()) {
      delete context_;
      context_ = nullptr;
      contextFailed_ = true;
      reportNoOpenGL();
      return false;
    }
  }
  if (drawsOnThread()) {
    if (!offscreen_) {
      offscreen_ = new QOffscreenSurface(window->screen());
      offscreen_->setFormat(context_->format());
      offscreen_->create();
    }
    if (offscreen_->isValid()) surface = offscreen_;
  }
  if (!context_->makeCurrent(surface)) return false;
  if (!initialized_) {
    initialized_ = true;
    initializeGL();
  }
  return true;
}

void DynamicNetworkOpenGLView::makeCurrent() {
  if (context_ && windowHandle()) context_->makeCurrent(windowHandle());
}

void DynamicNetworkOpenGLView::doneCurrent() {
  if (context_) context_->doneCurrent();
}

void DynamicNetworkOpenGLView::setViewport() {
  const qreal ratio = devicePixelRatioF();
  glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * ratio)),
             static_cast<GLsizei>(std::lround(height() * ratio)));
}

void DynamicNetworkOpenGLView::paintEvent(QPaintEvent*) {
  // Rendered into a picture (QWidget::grab, render): a frame grabbed, as the
  // screen would show it, label included.
  QPoint offset;
  if (QPaintDevice* target = redirected(&offset)) {
    const QImage frame = grabFramebuffer();
    QPainter painter(target);
    painter.translate(-offset);
    painter.drawImage(QPoint(0, 0), frame);
    drawNameLabel(painter);
    return;
  }
  if (drawsOnThread()) {
    // The context for the frames drawn here, and initializeGL, first.
    if (!initialized_ && !prepareContext()) return;
    if (drawsOnThread() && drawOnThread()) return;
  }
  if (!prepareContext()) return;
  setViewport();
  paintGL();
  if (selectedEmployee_->isVisible()) {
    const qreal ratio = devicePixelRatioF();
    QOpenGLPaintDevice device(QSize(static_cast<int>(std::lround(width() * ratio)),
                                    static_cast<int>(std::lround(height() * ratio))));
    device.setDevicePixelRatio(ratio);
    QPainter painter(&device);
    drawNameLabel(painter);
  }
  context_->swapBuffers(windowHandle());
}

void DynamicNetworkOpenGLView::drawNameLabel(QPainter& painter) {
  paintNameLabel(painter, nameLabelPicture(*selectedEmployee_));
}

bool DynamicNetworkOpenGLView::drawOnThread() {
  QWindow* window = windowHandle();
  if (!window) return false;
  // A thread drawing on a window that has gone (the view was moved to
  // another parent, say) is replaced by one for the window now.
  if (frameThread_ && (!frameThread_->running() || frameThread_->surface() != window)) {
    frameThread_.reset();
  }
  if (!frameThread_) {
    // The window is the thread's to draw on from now on.
    if (context_ && QOpenGLContext::currentContext() == context_) context_->doneCurrent();
    if (window->surfaceType() != QSurface::OpenGLSurface) window->setSurfaceType(QSurface::OpenGLSurface);
    auto thread = std::make_unique<FrameThread>(window, [this] { frameShown(); });
    QString why;
    if (!thread->start(&why)) {
      threadFailed_ = true;
      systemLog("frames drawn on the main thread: " + why.toStdString());
      return false;
    }
    frameThread_ = std::move(thread);
  }
  if (!frameThread_->takes()) {
    frameWanted_ = true;
    return true;
  }
  beginFrame();
  ScreenFrame& frame = frameThread_->nextFrame();
  const qreal ratio = devicePixelRatioF();
  frame.ratio = ratio;
  frame.pixels = QSize(static_cast<int>(std::lround(width() * ratio)),
                       static_cast<int>(std::lround(height() * ratio)));
  // The plan keeps looks of its own (the thread draws from them after this
  // thread has moved on); the overlay, drawn here, reads the same.
  planFrame(model(), paint_, frame.plan);
  const NodeLooks* looks = frame.plan.styled ? &frame.plan.ownLooks : frameNodeLooks(model(), paint_);
  frame.overlay =
      model() && hasOverlay(paint_) ? overlayImage(frame.pixels, model(), paint_, looks) : QImage();
  frame.label = nameLabelPicture(*selectedEmployee_);
  frameThread_->submit();
  emit frameDrawn();
  return true;
}

void DynamicNetworkOpenGLView::frameShown() {
  if (!frameWanted_) return;
  frameWanted_ = false;
  // The frame dropped is handed over now, without another repaint: one
  // repaint asked for stays one.
  const QWindow* window = windowHandle();
  if (!isVisible() || !window || !window->isExposed()) return;  // an expose repaints
  if (drawsOnThread()) {
    drawOnThread();
  } else {
    update();
  }
}

void DynamicNetworkOpenGLView::beginFrame() {
  followStep();
  sinceFrame_.start();
}

QImage DynamicNetworkOpenGLView::grabFramebuffer() {
  // A window not shown yet gets its native window now, as a QOpenGLWidget
  // grabbed before it is shown draws all the same.
  if (!windowHandle()) winId();
  if (!prepareContext()) return QImage();
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::lround(width() * ratio)),
                     static_cast<int>(std::lround(height() * ratio)));
  if (pixels.isEmpty()) return QImage();
  QOpenGLFramebufferObject target(pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
  if (!target.bind()) return QImage();
  setViewport();
  paintGL();
  // Read as the window shows the frame: the colours without their alpha
  // (the surface is opaque), rows from the top down.
  QImage picture(pixels, QImage::Format_RGBA8888);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
  target.release();
  for (int y = 0; y < picture.height(); ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) row[4 * x + 3] = 255;
  }
  picture.reinterpretAsFormat(QImage::Format_RGBX8888);
  picture.mirror();
  picture.setDevicePixelRatio(ratio);
  return picture;
}

void DynamicNetworkOpenGLView::reportNoOpenGL() {
  if (noOpenGLReported_) return;
  noOpenGLReported_ = true;
  reportNoFixedFunctionDrawing(this);
}

// The viewport is set to the whole view and the framebuffer to draw in is
// bound.
void DynamicNetworkOpenGLView::paintGL() {
  beginFrame();
  if (noOpenGLReported_) {
    paintBlankFrame();  // no fixed-function pipeline to draw with
  } else {
    const NodeLooks* looks = frameNodeLooks(model(), paint_);
    paintNetwork(model(), paint_, looks);
    if (model() && hasOverlay(paint_)) {
      const qreal scale = devicePixelRatioF();
      const QSize frame(static_cast<int>(std::lround(width() * scale)),
                        static_cast<int>(std::lround(height() * scale)));
      drawOverlayOnFrame(overlayImage(frame, model(), paint_, looks));
    }
  }
  emit frameDrawn();
}
