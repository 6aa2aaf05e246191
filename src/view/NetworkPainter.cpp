#include "view/NetworkPainter.h"

// glBindBuffer is OpenGL 1.5, exported by the GL library beside the 1.x calls.
#define GL_GLEXT_PROTOTYPES 1
#include <qopengl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "model/DynamicNetwork.h"
#include "model/WorkerPool.h"
#include "view/NodeLooks.h"
#include "view/RoundPoints.h"

namespace {

using Components = std::array<float, 4>;

// A colour's red, green, blue and alpha for glColor4f. A colour that is not
// valid has no components; it is drawn as transparent black, which shows
// nothing on the black background.
Components componentsOf(const QColor& color) {
  if (!color.isValid()) return {0.0f, 0.0f, 0.0f, 0.0f};
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
  color.toRgb().getRgbF(&red, &green, &blue, &alpha);
  return {red, green, blue, alpha};
}

struct Vertex {
  float x, y;
};

// Networks smaller than this are written by the drawing thread alone; larger
// ones in parts on the worker pool, each part a range of nodes whose
// vertices go to places fixed beforehand, so the bytes are the same.
constexpr size_t kNodesAPart = 1u << 16;

// Where the frame's vertices go: one per node in index order, then two per
// active edge whose target is a node (the time window only lists existing
// nodes; a list filled by other hands might not, and such an entry is passed
// over). lineStart[p] is where part p's line ends begin, counted from the
// first line end; its last entry is the count of them all.
struct VertexPlan {
  unsigned parts = 1;
  std::vector<size_t> lineStart;
  size_t lineEnds() const { return lineStart.back(); }
};

VertexPlan planVertices(const std::vector<Node>& nodes, WorkerPool& pool) {
  VertexPlan plan;
  plan.parts = partsFor(nodes.size(), kNodesAPart, pool.threads() * 4);
  plan.lineStart.assign(plan.parts + 1, 0);
  auto count = [&](unsigned part) {
    const auto [begin, end] = partRange(nodes.size(), plan.parts, part);
    size_t ends = 0;
    for (size_t i = begin; i < end; ++i) {
      for (const uint32_t target : nodes[i].neighbors) ends += target < nodes.size() ? 2 : 0;
    }
    plan.lineStart[part + 1] = ends;
  };
  if (plan.parts == 1) {
    count(0);
  } else {
    pool.run(plan.parts, count);
  }
  for (unsigned p = 0; p < plan.parts; ++p) plan.lineStart[p + 1] += plan.lineStart[p];
  return plan;
}

void writeVertices(const std::vector<Node>& nodes, const VertexPlan& plan, WorkerPool& pool,
                   Vertex* into) {
  auto write = [&](unsigned part) {
    const auto [begin, end] = partRange(nodes.size(), plan.parts, part);
    for (size_t i = begin; i < end; ++i) into[i] = Vertex{nodes[i].x, nodes[i].y};
    if (plan.lineEnds() == 0) return;
    Vertex* line = into + nodes.size() + plan.lineStart[part];
    for (size_t i = begin; i < end; ++i) {
      const Node& node = nodes[i];
      for (const uint32_t target : node.neighbors) {
        if (target >= nodes.size()) continue;
        *line++ = Vertex{node.x, node.y};
        *line++ = Vertex{nodes[target].x, nodes[target].y};
      }
    }
  };
  if (plan.parts == 1) {
    write(0);
  } else {
    pool.run(plan.parts, write);
  }
}

// The frame's vertices in a buffer object of OpenGL's, made for this frame
// and deleted with it, written in place through a mapping (no copy of our
// own). Where the driver gives no mapping they stay in memory of ours, a
// client-side array.
class FrameVertices {
 public:
  // Without `lines` the nodes' vertices alone (the lines are drawn some
  // other way).
  FrameVertices(const std::vector<Node>& nodes, WorkerPool& pool, bool lines = true) {
    VertexPlan plan = lines ? planVertices(nodes, pool) : VertexPlan{};
    if (!lines) {
      plan.lineStart.assign(2, 0);
      plan.parts = partsFor(nodes.size(), kNodesAPart, pool.threads() * 4);
      plan.lineStart.assign(plan.parts + 1, 0);
    }
    lineEnds_ = plan.lineEnds();
    const size_t all = nodes.size() + lineEnds_;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    auto* mapped = all > 0 ? static_cast<Vertex*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY))
                           : nullptr;
    if (mapped) {
      writeVertices(nodes, plan, pool, mapped);
      if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE) {
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), nullptr);
        return;
      }
    }
    // No mapping (or its contents were lost): from our own memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    fallback_.resize(all);
    writeVertices(nodes, plan, pool, fallback_.data());
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), fallback_.data());
  }
  // Makes these the vertex array again, after another was drawn from.
  void bind() const {
    if (fallback_.empty()) {
      glBindBuffer(GL_ARRAY_BUFFER, buffer_);
      glVertexPointer(2, GL_FLOAT, sizeof(Vertex), nullptr);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glVertexPointer(2, GL_FLOAT, sizeof(Vertex), fallback_.data());
    }
  }
  ~FrameVertices() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer_);
  }
  FrameVertices(const FrameVertices&) = delete;
  FrameVertices& operator=(const FrameVertices&) = delete;

  size_t lineEnds() const { return lineEnds_; }

 private:
  GLuint buffer_ = 0;
  size_t lineEnds_ = 0;
  std::vector<Vertex> fallback_;
};

void drawVertices(GLenum mode, size_t first, size_t count) {
  if (count == 0) return;
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

bool fades(const DynamicNetwork& model, const NetworkPaintSettings& settings) {
  const double length = model.timeWindow();
  return settings.fadeEdges && length > 0.0 && length != kWholePast;
}

// The points of the nodes the model shows, by index into the vertices.
void drawShownPoints(const DynamicNetwork& model) {
  thread_local std::vector<GLuint> shown;
  shown.clear();
  const size_t count = model.nodes().size();
  for (size_t i = 0; i < count; ++i) {
    if (model.nodeShown(static_cast<int32_t>(i))) shown.push_back(static_cast<GLuint>(i));
  }
  if (shown.empty()) return;
  glDrawElements(GL_POINTS, static_cast<GLsizei>(shown.size()), GL_UNSIGNED_INT, shown.data());
}

// The active edges as lines, each in the line colour with its alpha times
// what the edge's age leaves of it, blended over what lies below; from
// arrays of our own, filled anew each frame (in parts on the worker pool
// for big windows, each part a run of edges written to places fixed
// beforehand).
void drawFadingLines(const DynamicNetwork& model, const Components& line) {
  struct Coloured {
    float x, y;
    uint8_t rgba[4];
  };
  thread_local std::vector<Coloured> vertices;
  const std::vector<Node>& nodes = model.nodes();
  const std::span<const RecordEdge> edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  const size_t past = std::min(range.past, edges.size());
  const size_t first = std::min(range.first, past);
  if (first == past) return;  // no line to draw, and no vertex to point at
  const double t = model.time();
  const double length = model.timeWindow();
  auto byte = [](float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  const uint8_t red = byte(line[0]), green = byte(line[1]), blue = byte(line[2]);
  vertices.resize((past - first) * 2);
  WorkerPool& pool = model.workerPool();
  const unsigned parts = partsFor(past - first, kNodesAPart, pool.threads() * 4);
  std::vector<size_t> written(parts, 0);
  auto write = [&](unsigned part) {
    const auto [begin, end] = partRange(past - first, parts, part);
    Coloured* out = vertices.data() + begin * 2;
    for (size_t e = first + begin; e < first + end; ++e) {
      const RecordEdge& edge = edges[e];
      if (!namesNodes(edge, nodes.size())) continue;
      const Node& from = nodes[static_cast<size_t>(edge.source)];
      const Node& to = nodes[static_cast<size_t>(edge.target)];
      const uint8_t alpha = byte(line[3] * edgeFade(edge.time, t, length));
      *out++ = Coloured{from.x, from.y, {red, green, blue, alpha}};
      *out++ = Coloured{to.x, to.y, {red, green, blue, alpha}};
    }
    written[part] = static_cast<size_t>(out - (vertices.data() + begin * 2));
  };
  if (parts <= 1) {
    if (parts == 1) write(0);
  } else {
    pool.run(parts, write);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(Coloured), &vertices.data()->x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Coloured), vertices.data()->rgba);
  for (unsigned part = 0; part < parts; ++part) {
    const size_t begin = partRange(past - first, parts, part).first * 2;
    drawVertices(GL_LINES, begin, written[part]);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_BLEND);
}

// The nodes the model shows, by index, into `into`.
void shownIndices(const DynamicNetwork& model, std::vector<GLuint>& into) {
  into.clear();
  const size_t count = model.nodes().size();
  const bool everyNode = model.nodeLife() == NodeLifeRule::kAll;
  for (size_t i = 0; i < count; ++i) {
    if (everyNode || model.nodeShown(static_cast<int32_t>(i))) into.push_back(static_cast<GLuint>(i));
  }
}

// Diameters are drawn in steps of half a pixel: one draw call a step.
GLuint sizeStep(float diameter) {
  return static_cast<GLuint>(std::lround(std::max(0.0f, diameter) * 2.0f));
}

// The shown nodes under the size and colour rules, over the lines: each in
// its colour (or the point colour), round and of its diameter when sized,
// the largest first so that small nodes stay in sight on big ones; from a
// shader that draws them all in one call (view/RoundPoints.h), or where
// none can be made, as smooth points, one call a size.
void drawStyledPoints(const DynamicNetwork& model, const NetworkPaintSettings& settings,
                      const NodeLooks& looks, const FrameVertices& vertices) {
  thread_local std::vector<GLuint> shown;
  thread_local std::vector<GLuint> bySize;
  thread_local std::vector<size_t> stepStart;
  thread_local std::vector<float> stepped;
  shownIndices(model, shown);
  if (!looks.rgba.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, looks.rgba.data());
    vertices.bind();
  } else {
    const Components point = componentsOf(settings.pointColor);
    glColor4f(point[0], point[1], point[2], point[3]);
  }
  if (looks.diameter.empty()) {
    glPointSize(static_cast<float>(settings.pointSize));
    if (!shown.empty()) {
      glDrawElements(GL_POINTS, static_cast<GLsizei>(shown.size()), GL_UNSIGNED_INT, shown.data());
    }
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A counting sort of the shown nodes by size step, largest first.
    GLuint largest = 0;
    for (const GLuint i : shown) largest = std::max(largest, sizeStep(looks.diameter[i]));
    stepStart.assign(static_cast<size_t>(largest) + 2, 0);
    for (const GLuint i : shown) ++stepStart[largest - sizeStep(looks.diameter[i]) + 1];
    for (size_t k = 1; k < stepStart.size(); ++k) stepStart[k] += stepStart[k - 1];
    bySize.resize(shown.size());
    for (const GLuint i : shown) bySize[stepStart[largest - sizeStep(looks.diameter[i])]++] = i;
    RoundPoints round;
    if (round.isValid() && !bySize.empty()) {
      // Every size in one call, each node's diameter at its step.
      stepped.resize(looks.diameter.size());
      for (size_t i = 0; i < stepped.size(); ++i) {
        stepped[i] = static_cast<float>(sizeStep(looks.diameter[i])) / 2.0f;
      }
      // The discs have no partly covered pixels: in opaque colours,
      // blending would give each pixel its colour unchanged, at a cost.
      bool opaque = looks.rgba.empty() ? componentsOf(settings.pointColor)[3] == 1.0f : true;
      for (size_t i = 3; opaque && i < looks.rgba.size(); i += 4) opaque = looks.rgba[i] == 255;
      if (opaque) glDisable(GL_BLEND);
      round.begin(stepped.data());
      vertices.bind();
      glDrawElements(GL_POINTS, static_cast<GLsizei>(bySize.size()), GL_UNSIGNED_INT, bySize.data());
      round.end();
      glEnable(GL_BLEND);
    } else if (!round.isValid()) {
      glEnable(GL_POINT_SMOOTH);
      size_t begin = 0;
      for (size_t k = 0; k + 1 < stepStart.size(); ++k) {
        const size_t end = stepStart[k];
        if (end > begin) {
          glPointSize(static_cast<float>(largest - k) / 2.0f);
          glDrawElements(GL_POINTS, static_cast<GLsizei>(end - begin), GL_UNSIGNED_INT,
                         bySize.data() + begin);
        }
        begin = end;
      }
    }
    // The few points drawn after these (the story's, the selected node)
    // are smooth ones.
    glEnable(GL_POINT_SMOOTH);
  }
  glDisableClientState(GL_COLOR_ARRAY);
}

// The selected node's active edges, bright and two pixels wide, over the
// other lines, and a ring around each of its partners (the other ends of
// those edges): a disc of the ring's colour with a black one inside it and
// the node's own point on top. Ids without a node, and nodes the model
// does not show, are passed over. From arrays of our own; the caller binds
// the frame's vertices again afterwards.
void drawSelectedStory(const DynamicNetwork& model, const NetworkPaintSettings& settings, int32_t selected) {
  thread_local std::vector<Vertex> lines;
  thread_local std::vector<Vertex> partners;
  lines.clear();
  partners.clear();
  const std::vector<Node>& nodes = model.nodes();
  const std::span<const RecordEdge> edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  const size_t past = std::min(range.past, edges.size());
  for (size_t e = std::min(range.first, past); e < past; ++e) {
    const RecordEdge& edge = edges[e];
    if (edge.source != selected && edge.target != selected) continue;
    if (!namesNodes(edge, nodes.size()) || !model.nodeShown(edge.source) || !model.nodeShown(edge.target)) continue;
    const Node& from = nodes[static_cast<size_t>(edge.source)];
    const Node& to = nodes[static_cast<size_t>(edge.target)];
    lines.push_back({from.x, from.y});
    lines.push_back({to.x, to.y});
    const Node& partner = edge.source == selected ? to : from;
    if (edge.source != edge.target) partners.push_back({partner.x, partner.y});
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (!lines.empty()) {
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), lines.data());
    glLineWidth(2.0f);
    glColor4f(1.0f, 0.85f, 0.35f, 1.0f);
    drawVertices(GL_LINES, 0, lines.size());
    glLineWidth(1.0f);
  }
  if (!partners.empty()) {
    const float size = static_cast<float>(std::max(settings.pointSize, 1));
    const Components point = componentsOf(settings.pointColor);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), partners.data());
    glPointSize(size + 8.0f);
    glColor4f(1.0f, 0.85f, 0.35f, 1.0f);
    drawVertices(GL_POINTS, 0, partners.size());
    glPointSize(size + 4.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    drawVertices(GL_POINTS, 0, partners.size());
    glPointSize(size);
    glColor4f(point[0], point[1], point[2], point[3]);
    drawVertices(GL_POINTS, 0, partners.size());
  }
}

}  // namespace

bool hasOverlay(const NetworkPaintSettings& settings) {
  return settings.labels > 0 || !settings.title.empty() || settings.nodeSize != NodeSizeRule::Fixed ||
         settings.nodeColor != NodeColorRule::Fixed;
}

void paintBlankFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

namespace {

// Under a size or colour rule: the lines first, then the nodes over them in
// their looks, then the selected node's story (when asked) and the node
// itself white at its size.
void paintStyledNetwork(const DynamicNetwork& model, const NetworkPaintSettings& settings,
                        bool fading, const NodeLooks* given) {
  thread_local NodeLooks own;
  if (given == nullptr) computeNodeLooks(model, settings, own);
  const NodeLooks& looks = given != nullptr ? *given : own;
  const std::vector<Node>& nodes = model.nodes();
  const FrameVertices vertices(nodes, model.workerPool(), !fading);
  const Components line = componentsOf(settings.lineColor);
  if (fading) {
    drawFadingLines(model, line);
    vertices.bind();
  } else {
    glColor4f(line[0], line[1], line[2], line[3]);
    drawVertices(GL_LINES, nodes.size(), vertices.lineEnds());
  }
  drawStyledPoints(model, settings, looks, vertices);
  const int64_t selected = settings.selectedNode;
  if (selected >= 0 && selected < static_cast<int64_t>(nodes.size()) &&
      model.nodeShown(static_cast<int32_t>(selected))) {
    if (settings.selectedStory) {
      drawSelectedStory(model, settings, static_cast<int32_t>(selected));
      vertices.bind();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!looks.diameter.empty()) glPointSize(looks.diameter[static_cast<size_t>(selected)]);
    drawVertices(GL_POINTS, static_cast<size_t>(selected), 1);
  }
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_BLEND);
}

}  // namespace

// The vertices go to OpenGL from arrays, a few calls a frame. The picture
// is that of drawing each point in its colour and then each line, one call
// a vertex: every point but the selected one has the point colour and
// every line the line colour, and the selected node, drawn white in its
// turn, is drawn white again at the end over exactly the same pixels, so
// the turn's white never shows and needs no colour of its own.
void paintNetwork(const DynamicNetwork* model, const NetworkPaintSettings& settings,
                  const NodeLooks* looks) {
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

  const bool everyNode = model->nodeLife() == NodeLifeRule::kAll;
  const bool fading = fades(*model, settings);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (stylesNodes(settings)) {
    paintStyledNetwork(*model, settings, fading, looks);
  } else {
    const FrameVertices vertices(nodes, model->workerPool(), !fading);
    glPointSize(static_cast<float>(settings.pointSize));
    const Components point = componentsOf(settings.pointColor);
    glColor4f(point[0], point[1], point[2], point[3]);
    if (everyNode) {
      drawVertices(GL_POINTS, 0, nodes.size());
    } else {
      drawShownPoints(*model);
    }

    const Components line = componentsOf(settings.lineColor);
    if (fading) {
      drawFadingLines(*model, line);
      vertices.bind();
    } else {
      glColor4f(line[0], line[1], line[2], line[3]);
      drawVertices(GL_LINES, nodes.size(), vertices.lineEnds());
    }

    // The selected node once more over everything, so that neither the
    // lines nor later nodes hide it.
    const int64_t selected = settings.selectedNode;
    if (selected >= 0 && selected < static_cast<int64_t>(nodes.size()) &&
        (everyNode || model->nodeShown(static_cast<int32_t>(selected)))) {
      if (settings.selectedStory) {
        drawSelectedStory(*model, settings, static_cast<int32_t>(selected));
        vertices.bind();
        glPointSize(static_cast<float>(settings.pointSize));
      }
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      drawVertices(GL_POINTS, static_cast<size_t>(selected), 1);
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}
