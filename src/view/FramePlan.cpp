#include "view/FramePlan.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <span>

#include "model/DynamicNetwork.h"
#include "model/WorkerPool.h"
#include "view/NetworkPainter.h"

namespace {

using Vertex = FramePlan::Vertex;
using Components = FramePlan::Components;

// A colour's red, green, blue and alpha for glColor4f. A colour that is not
// valid has no components; it is drawn as transparent black, which shows
// nothing on the black background.
Components componentsOf(const QColor& color) {
  if (!color.isValid()) return {0.0f, 0.0f, 0.0f, 0.0f};
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
  color.toRgb().getRgbF(&red, &green, &blue, &alpha);
  return {red, green, blue, alpha};
}

// Networks smaller than this are written by the calling thread alone; larger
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

VertexPlan planVertices(const std::vector<Node>& nodes, WorkerPool& pool, bool lines) {
  VertexPlan plan;
  plan.parts = partsFor(nodes.size(), kNodesAPart, pool.threads() * 4);
  plan.lineStart.assign(plan.parts + 1, 0);
  if (!lines) return plan;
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

// The nodes' vertices, then the lines' ends unless `lines` is false (the
// lines are drawn some other way).
void planNodeVertices(const DynamicNetwork& model, bool lines, FramePlan& plan) {
  const std::vector<Node>& nodes = model.nodes();
  WorkerPool& pool = model.workerPool();
  const VertexPlan where = planVertices(nodes, pool, lines);
  plan.nodes = nodes.size();
  plan.lineEnds = where.lineEnds();
  plan.vertices.resize(plan.nodes + plan.lineEnds);
  writeVertices(nodes, where, pool, plan.vertices.data());
}

bool fades(const DynamicNetwork& model, const NetworkPaintSettings& settings) {
  const double length = model.timeWindow();
  return settings.fadeEdges && length > 0.0 && length != kWholePast;
}

// The active edges as lines, each in the line colour with its alpha times
// what the edge's age leaves of it (in parts on the worker pool for big
// windows, each part a run of edges written to places fixed beforehand).
void planFadingLines(const DynamicNetwork& model, FramePlan& plan) {
  plan.fadeRuns.clear();
  const std::vector<Node>& nodes = model.nodes();
  const EdgeSpan edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  const size_t past = std::min(range.past, edges.size());
  const size_t first = std::min(range.first, past);
  if (first == past) return;  // no line to draw
  const Components& line = plan.line;
  const double t = model.time();
  const double length = model.timeWindow();
  auto byte = [](float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  const uint8_t red = byte(line[0]), green = byte(line[1]), blue = byte(line[2]);
  plan.fadeVertices.resize((past - first) * 2);
  WorkerPool& pool = model.workerPool();
  const unsigned parts = partsFor(past - first, kNodesAPart, pool.threads() * 4);
  plan.fadeRuns.assign(parts, FramePlan::LineRun{});
  auto write = [&](unsigned part) {
    const auto [begin, end] = partRange(past - first, parts, part);
    FramePlan::ColouredVertex* const start = plan.fadeVertices.data() + begin * 2;
    FramePlan::ColouredVertex* out = start;
    for (size_t e = first + begin; e < first + end; ++e) {
      const RecordEdge& edge = edges[e];
      if (!namesNodes(edge, nodes.size())) continue;
      const Node& from = nodes[static_cast<size_t>(edge.source)];
      const Node& to = nodes[static_cast<size_t>(edge.target)];
      const uint8_t alpha = byte(line[3] * edgeFade(edge.time, t, length));
      *out++ = FramePlan::ColouredVertex{from.x, from.y, {red, green, blue, alpha}};
      *out++ = FramePlan::ColouredVertex{to.x, to.y, {red, green, blue, alpha}};
    }
    plan.fadeRuns[part] = {begin * 2, static_cast<size_t>(out - start)};
  };
  if (parts <= 1) {
    if (parts == 1) write(0);
  } else {
    pool.run(parts, write);
  }
}

// The nodes the model shows, by index.
void shownIndices(const DynamicNetwork& model, bool everyNode, std::vector<uint32_t>& into) {
  into.clear();
  const size_t count = model.nodes().size();
  for (size_t i = 0; i < count; ++i) {
    if (everyNode || model.nodeShown(static_cast<int32_t>(i))) into.push_back(static_cast<uint32_t>(i));
  }
}

// Diameters are drawn in steps of half a pixel: one draw call a step.
uint32_t sizeStep(float diameter) {
  return static_cast<uint32_t>(std::lround(std::max(0.0f, diameter) * 2.0f));
}

// The shown nodes under the size rule, largest first so that small nodes
// stay in sight on big ones: a counting sort by size step into `points`,
// one run a step.
void planSizedPoints(const std::vector<float>& diameter, FramePlan& plan) {
  plan.stepped.resize(diameter.size());
  for (size_t i = 0; i < diameter.size(); ++i) {
    plan.stepped[i] = static_cast<float>(sizeStep(diameter[i])) / 2.0f;
  }
  thread_local std::vector<uint32_t> shown;
  thread_local std::vector<size_t> stepStart;
  shown.swap(plan.points);
  uint32_t largest = 0;
  for (const uint32_t i : shown) largest = std::max(largest, sizeStep(diameter[i]));
  stepStart.assign(static_cast<size_t>(largest) + 2, 0);
  for (const uint32_t i : shown) ++stepStart[largest - sizeStep(diameter[i]) + 1];
  for (size_t k = 1; k < stepStart.size(); ++k) stepStart[k] += stepStart[k - 1];
  plan.points.resize(shown.size());
  for (const uint32_t i : shown) plan.points[stepStart[largest - sizeStep(diameter[i])]++] = i;
  size_t begin = 0;
  for (size_t k = 0; k + 1 < stepStart.size(); ++k) {
    const size_t end = stepStart[k];
    if (end > begin) plan.pointRuns.push_back({static_cast<float>(largest - k) / 2.0f, begin, end - begin});
    begin = end;
  }
}

// The selected node's active edges and its partners (the other ends of
// those edges). Ids without a node, and nodes the model does not show, are
// passed over.
void planSelectedStory(const DynamicNetwork& model, int32_t selected, FramePlan& plan) {
  const std::vector<Node>& nodes = model.nodes();
  const EdgeSpan edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  const size_t past = std::min(range.past, edges.size());
  for (size_t e = std::min(range.first, past); e < past; ++e) {
    const RecordEdge& edge = edges[e];
    if (edge.source != selected && edge.target != selected) continue;
    if (!namesNodes(edge, nodes.size()) || !model.nodeShown(edge.source) || !model.nodeShown(edge.target)) continue;
    const Node& from = nodes[static_cast<size_t>(edge.source)];
    const Node& to = nodes[static_cast<size_t>(edge.target)];
    plan.storyLines.push_back({from.x, from.y});
    plan.storyLines.push_back({to.x, to.y});
    const Node& partner = edge.source == selected ? to : from;
    if (edge.source != edge.target) plan.storyPartners.push_back({partner.x, partner.y});
  }
}

}  // namespace

void planFrame(const DynamicNetwork* model, const NetworkPaintSettings& settings, FramePlan& plan,
               const NodeLooks* looks) {
  plan.bounds = settings.drawingBounds;
  plan.hasModel = model != nullptr;
  plan.vertices.clear();
  plan.nodes = 0;
  plan.lineEnds = 0;
  plan.points.clear();
  plan.pointRuns.clear();
  plan.fadeRuns.clear();
  plan.storyLines.clear();
  plan.storyPartners.clear();
  plan.selected = -1;
  plan.story = false;
  plan.givenLooks = nullptr;
  plan.point = componentsOf(settings.pointColor);
  plan.line = componentsOf(settings.lineColor);
  plan.pointSize = settings.pointSize;
  plan.styled = stylesNodes(settings);
  plan.everyNode = true;
  plan.fading = false;
  if (!model) return;

  const std::vector<Node>& nodes = model->nodes();
  const bool everyNode = model->nodeLife() == NodeLifeRule::kAll;
  plan.fading = fades(*model, settings);
  if (plan.styled) {
    if (looks) {
      plan.givenLooks = looks;
    } else {
      computeNodeLooks(*model, settings, plan.ownLooks);
    }
  }
  planNodeVertices(*model, !plan.fading, plan);
  if (plan.fading) planFadingLines(*model, plan);

  if (plan.styled) {
    plan.everyNode = false;
    shownIndices(*model, everyNode, plan.points);
    if (!plan.looks().diameter.empty()) planSizedPoints(plan.looks().diameter, plan);
  } else {
    plan.everyNode = everyNode;
    if (!everyNode) shownIndices(*model, false, plan.points);
  }

  const int64_t selected = settings.selectedNode;
  const bool shown = plan.styled ? selected >= 0 && selected < static_cast<int64_t>(nodes.size()) &&
                                       model->nodeShown(static_cast<int32_t>(selected))
                                 : selected >= 0 && selected < static_cast<int64_t>(nodes.size()) &&
                                       (everyNode || model->nodeShown(static_cast<int32_t>(selected)));
  if (!shown) return;
  plan.selected = selected;
  plan.story = settings.selectedStory;
  if (plan.story) planSelectedStory(*model, static_cast<int32_t>(selected), plan);
}
