#include "view/NetworkPainter.h"

// glBindBuffer is OpenGL 1.5, exported by the GL library beside the 1.x calls.
#define GL_GLEXT_PROTOTYPES 1
#include <qopengl.h>
#include <GL/glext.h>

#include <array>
#include <vector>

#include "model/DynamicNetwork.h"
#include "model/WorkerPool.h"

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
  explicit FrameVertices(const std::vector<Node>& nodes) {
    WorkerPool& pool = WorkerPool::shared();
    const VertexPlan plan = planVertices(nodes, pool);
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

}  // namespace

void paintBlankFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

// The vertices go to OpenGL from arrays, a few calls a frame. The picture
// is that of drawing each point in its colour and then each line, one call
// a vertex: every point but the selected one has the point colour and
// every line the line colour, and the selected node, drawn white in its
// turn, is drawn white again at the end over exactly the same pixels, so
// the turn's white never shows and needs no colour of its own.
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

  glEnableClientState(GL_VERTEX_ARRAY);
  {
    const FrameVertices vertices(nodes);
    glPointSize(static_cast<float>(settings.pointSize));
    const Rgba point = componentsOf(settings.pointColor);
    glColor4f(point[0], point[1], point[2], point[3]);
    drawVertices(GL_POINTS, 0, nodes.size());

    const Rgba line = componentsOf(settings.lineColor);
    glColor4f(line[0], line[1], line[2], line[3]);
    drawVertices(GL_LINES, nodes.size(), vertices.lineEnds());

    // The selected node once more over everything, so that neither the
    // lines nor later nodes hide it.
    const int64_t selected = settings.selectedNode;
    if (selected >= 0 && selected < static_cast<int64_t>(nodes.size())) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      drawVertices(GL_POINTS, static_cast<size_t>(selected), 1);
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}
