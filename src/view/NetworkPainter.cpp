#include "view/NetworkPainter.h"

#include <qopengl.h>

#include <array>
#include <vector>

#include "model/DynamicNetwork.h"

namespace {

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

}  // namespace

void paintBlankFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void paintNetwork(const DynamicNetwork* model, const NetworkPaintSettings& settings) {
  paintBlankFrame();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Rect bounds = settings.drawingBounds;
  const float right = bounds.origin.x + bounds.size.width;
  const float top = bounds.origin.y + bounds.size.height;
  glOrtho(static_cast<double>(bounds.origin.x), static_cast<double>(right),
          static_cast<double>(bounds.origin.y), static_cast<double>(top), -1.0, 1.0);

  if (!model) return;
  const std::vector<Node>& nodes = model->nodes();

  glPointSize(static_cast<float>(settings.pointSize));
  const Rgba point = componentsOf(settings.pointColor);
  glBegin(GL_POINTS);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (static_cast<int64_t>(i) == static_cast<int64_t>(settings.selectedNode)) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      glColor4f(point[0], point[1], point[2], point[3]);
    }
    glVertex2f(nodes[i].x, nodes[i].y);
  }
  glEnd();

  const Rgba line = componentsOf(settings.lineColor);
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

  // The selected node once more over everything, so that neither the lines
  // nor later nodes hide it.
  const int64_t selected = settings.selectedNode;
  if (selected >= 0 && selected < static_cast<int64_t>(nodes.size())) {
    const Node& node = nodes[static_cast<size_t>(selected)];
    glBegin(GL_POINTS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(node.x, node.y);
    glEnd();
  }
}
