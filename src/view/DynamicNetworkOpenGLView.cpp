#include "view/DynamicNetworkOpenGLView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>

#include "model/DynamicNetwork.h"
#include "model/NodePicking.h"
#include "platform/SystemLog.h"
#include "view/NameLabel.h"
#include "view/OpenGLSupport.h"

int32_t animationTickCounter() { return sharedTickCounter().value(); }

DynamicNetworkOpenGLView::DynamicNetworkOpenGLView(QWidget* parent) : QOpenGLWidget(parent) {
  clock_.setTimeChangedHandler([this] { update(); });
  // The one tick that the clock runs at start-up; the view is not playing
  // yet, so it ends its chain at once.
  clock_.scheduleTick();
  // Placed once the view has its first geometry (showEvent).
  selectedEmployee_ = makeNameLabel(this);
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

void DynamicNetworkOpenGLView::play() { clock_.play(); }
void DynamicNetworkOpenGLView::stop() { clock_.stop(); }
void DynamicNetworkOpenGLView::advanceTime() { clock_.advanceTime(); }
void DynamicNetworkOpenGLView::setTime(double t) { clock_.setTime(t); }
double DynamicNetworkOpenGLView::time() const { return clock_.time(); }

void DynamicNetworkOpenGLView::showEvent(QShowEvent* event) {
  QOpenGLWidget::showEvent(event);
  if (!labelPlaced_) placeNameLabel();
}

void DynamicNetworkOpenGLView::placeNameLabel() {
  // Computed once, from the geometry the view has when it is first shown
  // (laid out by then); never moved afterwards, also not on resizing.
  const QWidget* parent = isWindow() ? nullptr : parentWidget();
  const QRect frame = parent ? geometry() : QRect(QPoint(0, 0), size());
  const int parentHeight = parent ? parent->height() : height();
  selectedEmployee_->setGeometry(nameLabelGeometry(frame, parentHeight));
  labelPlaced_ = true;
}

// Only the primary button picks; a press of another button is left to the
// widget's default handling and changes nothing here.
void DynamicNetworkOpenGLView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QOpenGLWidget::mousePressEvent(event);
    return;
  }
  if (!model()) return;
  // The press point with the origin at the view's bottom-left corner, in
  // single precision.
  const QPointF at = event->position();
  const float viewHeight = static_cast<float>(height());
  const Point press{static_cast<float>(at.x()), viewHeight - static_cast<float>(at.y())};
  const Size viewSize{static_cast<float>(width()), viewHeight};
  selectNode(pickNode(model()->nodes(), modelPointOfPress(press, viewSize, paint_.drawingBounds)));
}

void DynamicNetworkOpenGLView::selectNode(int32_t index) {
  paint_.selectedNode = index;
  // A node without a name gets the empty one entered for it.
  selectedEmployee_->setText(index < 0 ? QString()
                                       : nameLabelText(model()->uniqueNames()[index]));
  update();  // a miss redraws too
}

void DynamicNetworkOpenGLView::initializeGL() {
  systemLog("prepareOpenGL");
  // The drawing needs the fixed-function pipeline; a context without it
  // would draw nothing, so say so instead of showing a dead view.
  if (lacksFixedFunctionDrawing(*context())) reportNoOpenGL();
}

void DynamicNetworkOpenGLView::paintEvent(QPaintEvent* event) {
  QOpenGLWidget::paintEvent(event);
  // The base class makes the context on the first paint; when that failed it
  // draws nothing at all.
  if (!isValid()) reportNoOpenGL();
}

void DynamicNetworkOpenGLView::reportNoOpenGL() {
  if (noOpenGLReported_) return;
  noOpenGLReported_ = true;
  reportNoFixedFunctionDrawing(this);
}

// The base class has bound the framebuffer and set the viewport to the
// whole view.
void DynamicNetworkOpenGLView::paintGL() {
  if (noOpenGLReported_) {
    paintBlankFrame();  // no fixed-function pipeline to draw with
    return;
  }
  paintNetwork(model(), paint_);
}
