#include "view/NetworkPainter.h"

// glBindBuffer is OpenGL 1.5, exported by the GL library beside the 1.x calls.
#define GL_GLEXT_PROTOTYPES 1
#include <qopengl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "view/FramePlan.h"
#include "view/NodeLooks.h"
#include "view/RoundPoints.h"

namespace {

using Vertex = FramePlan::Vertex;
using Components = FramePlan::Components;

// The frame's vertices in a buffer object of OpenGL's, made for this frame
// and deleted with it.
class FrameVertices {
 public:
  explicit FrameVertices(const std::vector<Vertex>& vertices) {
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.empty() ? nullptr : vertices.data(), GL_STREAM_DRAW);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), nullptr);
  }
  // Makes these the vertex array again, after another was drawn from.
  void bind() const {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), nullptr);
  }
  ~FrameVertices() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer_);
  }
  FrameVertices(const FrameVertices&) = delete;
  FrameVertices& operator=(const FrameVertices&) = delete;

 private:
  GLuint buffer_ = 0;
};

void drawVertices(GLenum mode, size_t first, size_t count) {
  if (count == 0) return;
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

void drawIndexed(const std::vector<uint32_t>& indices, size_t first, size_t count) {
  if (count == 0) return;
  glDrawElements(GL_POINTS, static_cast<GLsizei>(count), GL_UNSIGNED_INT, indices.data() + first);
}

// The active edges as lines, each in its faded colour, blended over what
// lies below, from the plan's own coloured vertices.
void drawFadingLines(const FramePlan& plan) {
  if (plan.fadeRuns.empty()) return;  // no line to draw, and no vertex to point at
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(FramePlan::ColouredVertex), &plan.fadeVertices.data()->x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(FramePlan::ColouredVertex), plan.fadeVertices.data()->rgba);
  for (const FramePlan::LineRun& run : plan.fadeRuns) drawVertices(GL_LINES, run.first, run.count);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_BLEND);
}

// The active edges: faded from the plan's coloured vertices (then the frame's
// vertices are bound again), or all in the line colour.
void drawLines(const FramePlan& plan, const FrameVertices& vertices) {
  if (plan.fading) {
    drawFadingLines(plan);
    vertices.bind();
  } else {
    const Components& line = plan.line;
    glColor4f(line[0], line[1], line[2], line[3]);
    drawVertices(GL_LINES, plan.nodes, plan.lineEnds);
  }
}

// The shown nodes under the size and colour rules, over the lines: each in
// its colour (or the point colour), round and of its diameter when sized,
// the largest first so that small nodes stay in sight on big ones; from a
// shader that draws them all in one call (view/RoundPoints.h), or where
// none can be made, as smooth points, one call a size.
void drawStyledPoints(const FramePlan& plan, const FrameVertices& vertices) {
  const NodeLooks& looks = plan.looks();
  if (!looks.rgba.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, looks.rgba.data());
    vertices.bind();
  } else {
    glColor4f(plan.point[0], plan.point[1], plan.point[2], plan.point[3]);
  }
  if (looks.diameter.empty()) {
    glPointSize(static_cast<float>(plan.pointSize));
    drawIndexed(plan.points, 0, plan.points.size());
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    RoundPoints round;
    if (round.isValid() && !plan.points.empty()) {
      // Every size in one call, each node's diameter at its step.
      // The discs have no partly covered pixels: in opaque colours,
      // blending would give each pixel its colour unchanged, at a cost.
      bool opaque = looks.rgba.empty() ? plan.point[3] == 1.0f : true;
      for (size_t i = 3; opaque && i < looks.rgba.size(); i += 4) opaque = looks.rgba[i] == 255;
      if (opaque) glDisable(GL_BLEND);
      round.begin(plan.stepped.data());
      vertices.bind();
      drawIndexed(plan.points, 0, plan.points.size());
      round.end();
      glEnable(GL_BLEND);
    } else if (!round.isValid()) {
      glEnable(GL_POINT_SMOOTH);
      for (const FramePlan::PointRun& run : plan.pointRuns) {
        glPointSize(run.size);
        drawIndexed(plan.points, run.first, run.count);
      }
    }
    // The few points drawn after these (the story's, the selected node)
    // are smooth ones.
    glEnable(GL_POINT_SMOOTH);
  }
  glDisableClientState(GL_COLOR_ARRAY);
}

// The selected node's active edges, bright and two pixels wide, over the
// other lines, and a ring around each of its partners: a disc of the
// ring's colour with a black one inside it and the node's own point on top.
// From arrays of the plan's; the caller binds the frame's vertices again
// afterwards.
void drawSelectedStory(const FramePlan& plan) {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (!plan.storyLines.empty()) {
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), plan.storyLines.data());
    glLineWidth(2.0f);
    glColor4f(1.0f, 0.85f, 0.35f, 1.0f);
    drawVertices(GL_LINES, 0, plan.storyLines.size());
    glLineWidth(1.0f);
  }
  if (!plan.storyPartners.empty()) {
    const float size = static_cast<float>(std::max(plan.pointSize, 1));
    const Components& point = plan.point;
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), plan.storyPartners.data());
    glPointSize(size + 8.0f);
    glColor4f(1.0f, 0.85f, 0.35f, 1.0f);
    drawVertices(GL_POINTS, 0, plan.storyPartners.size());
    glPointSize(size + 4.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    drawVertices(GL_POINTS, 0, plan.storyPartners.size());
    glPointSize(size);
    glColor4f(point[0], point[1], point[2], point[3]);
    drawVertices(GL_POINTS, 0, plan.storyPartners.size());
  }
}

// Under a size or colour rule: the lines first, then the nodes over them in
// their looks, then the selected node's story (when asked) and the node
// itself white at its size.
void drawStyledNetwork(const FramePlan& plan) {
  const FrameVertices vertices(plan.vertices);
  drawLines(plan, vertices);
  drawStyledPoints(plan, vertices);
  if (plan.selected >= 0) {
    if (plan.story) {
      drawSelectedStory(plan);
      vertices.bind();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!plan.looks().diameter.empty()) glPointSize(plan.looks().diameter[static_cast<size_t>(plan.selected)]);
    drawVertices(GL_POINTS, static_cast<size_t>(plan.selected), 1);
  }
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_BLEND);
}

}  // namespace

bool hasOverlay(const NetworkPaintSettings& settings) {
  return settings.labels > 0 || !settings.title.empty() || settings.nodeSize != NodeSizeRule::Fixed ||
         settings.nodeColor != NodeColorRule::Fixed;
}

void paintBlankFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }


// The vertices go to OpenGL from arrays, a few calls a frame. The picture
// is that of drawing each point in its colour and then each line, one call
// a vertex: every point but the selected one has the point colour and
// every line the line colour, and the selected node, drawn white in its
// turn, is drawn white again at the end over exactly the same pixels, so
// the turn's white never shows and needs no colour of its own.
void paintNetwork(const DynamicNetwork* model, const NetworkPaintSettings& settings,
                  const NodeLooks* looks) {
  thread_local FramePlan plan;
  planFrame(model, settings, plan, looks);
  drawFramePlan(plan);
}

void drawFramePlan(const FramePlan& plan) {
  paintBlankFrame();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Rect bounds = plan.bounds;
  const float right = bounds.origin.x + bounds.size.width;
  const float top = bounds.origin.y + bounds.size.height;
  glOrtho(static_cast<double>(bounds.origin.x), static_cast<double>(right),
          static_cast<double>(bounds.origin.y), static_cast<double>(top), -1.0, 1.0);

  if (!plan.hasModel) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  if (plan.styled) {
    drawStyledNetwork(plan);
  } else {
    const FrameVertices vertices(plan.vertices);
    glPointSize(static_cast<float>(plan.pointSize));
    const Components& point = plan.point;
    glColor4f(point[0], point[1], point[2], point[3]);
    if (plan.everyNode) {
      drawVertices(GL_POINTS, 0, plan.nodes);
    } else {
      drawIndexed(plan.points, 0, plan.points.size());
    }

    drawLines(plan, vertices);

    // The selected node once more over everything, so that neither the
    // lines nor later nodes hide it.
    if (plan.selected >= 0) {
      if (plan.story) {
        drawSelectedStory(plan);
        vertices.bind();
        glPointSize(static_cast<float>(plan.pointSize));
      }
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      drawVertices(GL_POINTS, static_cast<size_t>(plan.selected), 1);
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}
