#include "view/DynamicNetworkOpenGLView.h"

#include <QApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPalette>
#include <QVBoxLayout>

#include <array>

#include "model/DynamicNetwork.h"
#include "platform/SystemLog.h"

namespace {

constexpr int kLabelWidth = 250;
constexpr int kLabelHeight = 20;

using Rgba = std::array<float, 4>;

// A colour's red, green, blue and alpha for glColor4f. A colour that is not
// valid has no components; it is drawn as transparent black, which shows
// nothing on the black background.
Rgba componentsOf(const QColor& color) {
  if (!color.isValid()) return {0.0f, 0.0f, 0.0f, 0.0f};
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
  color.toRgb().getRgbF(&red, &green, &blue, &alpha);
  return {red, green, blue, alpha};
}

// The name label's place in the view, from the view's geometry in its parent
// and the parent's height. The label's frame is 250 by 20 with its
// bottom-left corner at (x + width - 250, y + height - 20) in coordinates
// with the origin at the bottom-left, where (x, y) is the view's origin
// measured from the bottom-left of its parent: the top-right corner of a
// view whose origin is (0, 0), shifted by the origin otherwise. Widget
// coordinates have the origin at the top-left, hence the flip.
QRect nameLabelGeometry(const QRect& geometry, int parentHeight) {
  const float frameX = static_cast<float>(geometry.x());
  const float frameY = static_cast<float>(parentHeight - (geometry.y() + geometry.height()));
  const float frameWidth = static_cast<float>(geometry.width());
  const float frameHeight = static_cast<float>(geometry.height());
  const float labelX = (frameX + frameWidth) - static_cast<float>(kLabelWidth);
  const float labelBottomUp = (frameY + frameHeight) - static_cast<float>(kLabelHeight);
  const float labelTopDown = frameHeight - (labelBottomUp + static_cast<float>(kLabelHeight));
  return QRect(qRound(labelX), qRound(labelTopDown), kLabelWidth, kLabelHeight);
}

}  // namespace

DynamicNetworkOpenGLView::DynamicNetworkOpenGLView(QWidget* parent)
    : QOpenGLWidget(parent),
      lineColor_(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.2f)),
      pointColor_(Qt::red) {
  // The one tick that the clock runs at start-up; the view is not playing
  // yet, so it ends its chain at once.
  scheduleTick();

  // The name label: white bold text on translucent black, right-aligned,
  // drawn above the drawing. Its place is known once the view has its first
  // geometry (showEvent). Plain text only: a name is never read as markup.
  // Like a text field that is only made not editable, its text can be
  // selected (and copied); a press on the label selects, it picks no node.
  selectedEmployee_ = new QLabel(this);
  selectedEmployee_->setTextFormat(Qt::PlainText);
  selectedEmployee_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = selectedEmployee_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f));
  palette.setColor(QPalette::Text, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f));
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.4f));
  selectedEmployee_->setPalette(palette);
  QFont font = QApplication::font();
  font.setBold(true);
  font.setPointSizeF(10.0);
  selectedEmployee_->setFont(font);
  selectedEmployee_->setAutoFillBackground(true);
  selectedEmployee_->setFrameShape(QFrame::NoFrame);
  selectedEmployee_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  selectedEmployee_->resize(kLabelWidth, kLabelHeight);
}

void DynamicNetworkOpenGLView::setModel(DynamicNetwork* model) {
  model_ = model;
  update();
}

void DynamicNetworkOpenGLView::setAnimationRate(float rate) { animationRate_ = rate; }

void DynamicNetworkOpenGLView::setDrawingBounds(Rect bounds) {
  drawingBounds_ = bounds;
  update();
}

void DynamicNetworkOpenGLView::setLineColor(const QColor& color) {
  lineColor_ = color;
  update();
}

void DynamicNetworkOpenGLView::setPointColor(const QColor& color) {
  pointColor_ = color;
  update();
}

void DynamicNetworkOpenGLView::setModelFrameSkip(int32_t skip) { modelFrameSkip_ = skip; }

void DynamicNetworkOpenGLView::setPointSize(int32_t size) {
  pointSize_ = size;
  update();
}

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

void DynamicNetworkOpenGLView::initializeGL() {
  systemLog("prepareOpenGL");
  // The drawing needs the fixed-function pipeline; a context without it
  // would draw nothing, so say so instead of showing a dead view.
  const QOpenGLContext* current = context();
  if (current->isOpenGLES() || current->format().profile() == QSurfaceFormat::CoreProfile) {
    reportNoOpenGL();
  }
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
  systemLog("No OpenGL context with fixed-function drawing could be made: "
            "the network cannot be drawn.");
  // The notice is made after the paint that found the failure, not inside it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        noOpenGLNotice_ = new QLabel(
            tr("OpenGL with fixed-function drawing is not available here: "
               "the network cannot be drawn."),
            this);
        noOpenGLNotice_->setAlignment(Qt::AlignCenter);
        noOpenGLNotice_->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(noOpenGLNotice_);
        noOpenGLNotice_->show();
      },
      Qt::QueuedConnection);
}

// One frame, drawn from scratch in immediate mode: the cleared background,
// the nodes as points in index order (the selected one white), then the
// active edges as lines over them. No blending and no depth test, so what
// comes later covers what came earlier. The base class has bound the
// framebuffer and set the viewport to the whole view.
void DynamicNetworkOpenGLView::paintGL() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (noOpenGLReported_) return;  // no fixed-function pipeline to draw with

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Rect bounds = drawingBounds_;
  const float right = bounds.origin.x + bounds.size.width;
  const float top = bounds.origin.y + bounds.size.height;
  glOrtho(static_cast<double>(bounds.origin.x), static_cast<double>(right),
          static_cast<double>(bounds.origin.y), static_cast<double>(top), -1.0, 1.0);

  if (!model_) return;
  const std::vector<Node>& nodes = model_->nodes();

  glPointSize(static_cast<float>(pointSize_));
  const Rgba point = componentsOf(pointColor_);
  glBegin(GL_POINTS);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (static_cast<int64_t>(i) == static_cast<int64_t>(selectedNode_)) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      glColor4f(point[0], point[1], point[2], point[3]);
    }
    glVertex2f(nodes[i].x, nodes[i].y);
  }
  glEnd();

  const Rgba line = componentsOf(lineColor_);
  glColor4f(line[0], line[1], line[2], line[3]);
  glBegin(GL_LINES);
  for (const Node& node : nodes) {
    for (const uint32_t target : node.neighbors) {
      // The time window only lists existing nodes; a list filled by other
      // hands might not, and such an entry is passed over.
      if (target >= nodes.size()) continue;
      glVertex2f(node.x, node.y);
      glVertex2f(nodes[target].x, nodes[target].y);
    }
  }
  glEnd();
}
