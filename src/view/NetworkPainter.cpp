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

// The active edges as lines along the nodes' lists, source by source, in
// the line colour.
void drawLines(const std::vector<Node>& nodes, const Rgba& line);

bool fades(const DynamicNetwork& model, const NetworkPaintSettings& settings) {
  const double length = model.timeWindow();
  return settings.fadeEdges && length > 0.0 && length != kWholePast;
}

// The active edges as lines, each with the line colour's alpha times what
// its age leaves of it, blended; from vertex arrays, filled anew each frame.
void drawFadingLines(const DynamicNetwork& model, const Rgba& line) {
  thread_local std::vector<float> positions;
  thread_local std::vector<float> colours;
  const std::vector<Node>& nodes = model.nodes();
  const std::span<const RecordEdge> edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  const double t = model.time();
  const double length = model.timeWindow();
  positions.clear();
  colours.clear();
  positions.reserve(range.size() * 4);
  colours.reserve(range.size() * 8);
  for (size_t e = range.first; e < range.past && e < edges.size(); ++e) {
    const RecordEdge& edge = edges[e];
    if (!namesNodes(edge, nodes.size())) continue;
    const Node& from = nodes[static_cast<size_t>(edge.source)];
    const Node& to = nodes[static_cast<size_t>(edge.target)];
    const float alpha = line[3] * edgeFade(edge.time, t, length);
    positions.insert(positions.end(), {from.x, from.y, to.x, to.y});
    colours.insert(colours.end(),
                   {line[0], line[1], line[2], alpha, line[0], line[1], line[2], alpha});
  }
  if (positions.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions.data());
  glColorPointer(4, GL_FLOAT, 0, colours.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(positions.size() / 2));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_BLEND);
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
  const bool everyNode = model->nodeLife() == NodeLifeRule::kAll;
  glBegin(GL_POINTS);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!everyNode && !model->nodeShown(static_cast<int32_t>(i))) continue;
    if (static_cast<int64_t>(i) == static_cast<int64_t>(settings.selectedNode)) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      glColor4f(point[0], point[1], point[2], point[3]);
    }
    glVertex2f(nodes[i].x, nodes[i].y);
  }
  glEnd();

  const Rgba line = componentsOf(settings.lineColor);
  if (fades(*model, settings)) {
    drawFadingLines(*model, line);
  } else {
    drawLines(nodes, line);
  }

  // The selected node once more over everything, so that neither the lines
  // nor later nodes hide it.
  const int64_t selected = settings.selectedNode;
  if (selected >= 0 && selected < static_cast<int64_t>(nodes.size()) &&
      (everyNode || model->nodeShown(static_cast<int32_t>(selected)))) {
    const Node& node = nodes[static_cast<size_t>(selected)];
    glBegin(GL_POINTS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(node.x, node.y);
    glEnd();
  }
}

namespace {

void drawLines(const std::vector<Node>& nodes, const Rgba& line) {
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

}  // namespace
