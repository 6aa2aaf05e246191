// Node picking: a mouse press selects the node under the pointer and shows
// its name in the label.

#include <QLabel>
#include <QMouseEvent>

#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// Squared pick radius in model coordinates: a radius of 0.01, whatever the
// view's size or the point size.
constexpr double kPickRadiusSquared = 0.0001;

}  // namespace

void DynamicNetworkOpenGLView::mousePressEvent(QMouseEvent* event) {
  if (!model_) return;

  // The press point with the origin at the view's bottom-left corner, then
  // through the drawing bounds into model coordinates, in single precision.
  const QPointF at = event->position();
  const float viewWidth = static_cast<float>(width());
  const float viewHeight = static_cast<float>(height());
  const float px = static_cast<float>(at.x());
  const float py = viewHeight - static_cast<float>(at.y());
  const Rect bounds = drawingBounds_;
  const float mx = px / viewWidth * bounds.size.width + bounds.origin.x;
  const float my = py / viewHeight * bounds.size.height + bounds.origin.y;

  std::vector<Node>& nodes = model_->nodes();
  std::map<int32_t, std::string>& names = model_->uniqueNames();

  // The lowest index within the radius wins, even when a later node lies
  // nearer. The squared distance is formed in single precision and compared
  // in double; a NaN never hits.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const float dx = mx - nodes[i].x;
    const float dy = my - nodes[i].y;
    const float d = dx * dx + dy * dy;
    if (static_cast<double>(d) < kPickRadiusSquared) {
      const int32_t index = static_cast<int32_t>(i);
      selectedNode_ = index;
      update();
      // A node without a name gets the empty one entered for it. The name's
      // bytes are read up to the first zero byte, as UTF-8: bytes that do
      // not form UTF-8 show as replacement characters.
      const std::string& name = names[index];
      selectedEmployee_->setText(QString::fromUtf8(name.c_str()));
      return;
    }
  }

  selectedNode_ = -1;
  selectedEmployee_->setText(QString());
  update();
}
