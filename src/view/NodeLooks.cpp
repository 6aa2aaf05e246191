/*
 * Turns the model's active edges and node table into a diameter and a colour for each node.
 * computeNodeLooks counts activity first, since the sizes and the recency colours are read from
 * those counts. The vectors are indexed by node, with four bytes a node in rgba, and an empty one
 * means that its rule is fixed. Results and scratch memory are kept per thread, so what
 * frameNodeLooks and shownNodeMask return lasts only until their next call on the same thread.
 */
#include "view/NodeLooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "model/DynamicNetwork.h"
#include "model/TimeWindow.h"
#include "view/NetworkPainter.h"

namespace {

// The nearest byte, halves up, as std::lround gives it (the float product
// is exact in double, so adding a half and cutting is the same rounding),
// without its call: this runs four times a node a frame.
uint8_t byteOf(float value) {
  const float scaled = std::clamp(value, 0.0f, 1.0f) * 255.0f;
  // std::clamp passes a NaN through, and converting that to an integer is undefined, so it is
  // caught here.
  if (!(scaled >= 0.0f)) return 0;  // not a number
  // 0.5 scales to 127.5 and becomes 128; 1.0 gives 255.5, which is cut to 255 and still fits the
  // byte.
  return static_cast<uint8_t>(static_cast<double>(scaled) + 0.5);
}

using Bytes = std::array<uint8_t, 4>;

Bytes bytesOf(const Rgba& color) {
  return {byteOf(color.red), byteOf(color.green), byteOf(color.blue), byteOf(color.alpha)};
}

// rgba must already have its full size, as nothing is grown here: node 3 fills bytes 12 to 15.
void putBytes(std::vector<uint8_t>& rgba, size_t id, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), rgba.begin() + static_cast<std::ptrdiff_t>(id * 4));
}

void putColor(std::vector<uint8_t>& rgba, size_t id, const Rgba& color) {
  putBytes(rgba, id, bytesOf(color));
}

// The time of each node's first edge in the whole data set, worked out once
// per store (the store only changes with a load or an edge added by hand,
// which changes its size).
const std::vector<double>& firstSeen(const DynamicNetwork& model) {
  thread_local std::vector<double> first;
  thread_local const EdgeEnds* forData = nullptr;
  thread_local size_t forSize = 0;
  thread_local size_t forNodes = 0;
  const EdgeSpan edges = model.data().edges();
  const EdgeEnds* data = model.data().ends().data();
  const size_t nodes = model.nodes().size();
  if (data == forData && edges.size() == forSize && nodes == forNodes) return first;
  first.assign(nodes, NodeActivity::kNever);
  for (const RecordEdge& edge : edges) {
    for (const int32_t end : {edge.source, edge.target}) {
      // Edge ends outside the node list are skipped, as they have no slot in first.
      if (end < 0 || static_cast<size_t>(end) >= nodes) continue;
      double& at = first[static_cast<size_t>(end)];
      if (at == NodeActivity::kNever) at = edge.time;  // the store is in time order
    }
  }
  forData = data;
  forSize = edges.size();
  forNodes = nodes;
  return first;
}

double recencySpanOf(const DynamicNetwork& model) {
  const double length = model.timeWindow();
  if (length == kWholePast) {
    const double span = model.maxTime() - model.minTime();
    // When all stamps are equal, 1 stands in for the zero span, so the ages can still be divided
    // by it.
    return span > 0.0 ? span : 1.0;
  }
  return length > 0.0 ? length : 0.0;  // the latest stamp: active is now
}

// Gives a node with an active edge a colour by its age, one whose edges all lie before the window
// the oldest colour, and one not seen yet the plain point colour. Needs looks.activity counted and
// looks.rgba sized beforehand.
void colourByRecency(const DynamicNetwork& model, const NetworkPaintSettings& settings,
                     NodeLooks& looks) {
  const size_t count = model.nodes().size();
  const std::vector<double>& first = firstSeen(model);
  const double now = model.time();
  const double span = recencySpanOf(model);
  looks.recencySpan = span;
  const Bytes old = bytesOf(recencyColor(1.0));
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  if (settings.pointColor.isValid()) settings.pointColor.toRgb().getRgbF(&r, &g, &b, &a);
  const Bytes unseen = bytesOf(Rgba{r, g, b, a});
  for (size_t id = 0; id < count; ++id) {
    const double last = looks.activity.lastActive[id];
    if (last != NodeActivity::kNever) {
      // In a window of 3600 s, a node whose last edge is 900 s old gets recencyColor(0.25). With a
      // span of 0 nothing is divided, and every active node counts as now.
      putColor(looks.rgba, id, recencyColor(span > 0.0 ? (now - last) / span : 0.0));
    } else {
      putBytes(looks.rgba, id, first[id] <= now ? old : unseen);
    }
  }
}

void colourByGroup(const DynamicNetwork& model, NodeLooks& looks) {
  const size_t count = model.nodes().size();
  const NodeTable& table = model.nodeTable();
  thread_local std::vector<size_t> sizes;
  thread_local std::vector<int64_t> rank;
  sizes.assign(table.groupCount(), 0);
  looks.ungrouped = 0;
  for (size_t id = 0; id < count; ++id) {
    const int32_t group = table.groupOf(static_cast<int32_t>(id));
    // A group number beyond the table counts as no group. The colouring loop at the end makes the
    // same test, so the legend's counts agree with the colours drawn.
    if (group >= 0 && static_cast<size_t>(group) < sizes.size()) {
      ++sizes[static_cast<size_t>(group)];
    } else {
      ++looks.ungrouped;
    }
  }
  looks.groups.clear();
  for (size_t group = 0; group < sizes.size(); ++group) {
    // Groups without nodes are left out, so they take neither a legend row nor a colour.
    if (sizes[group] > 0) looks.groups.push_back({static_cast<int32_t>(group), sizes[group], {}});
  }
  // Stable, so groups of equal size keep their number order and do not swap colours between
  // frames: sizes 5, 9, 5 give the order 1, 0, 2.
  std::stable_sort(looks.groups.begin(), looks.groups.end(),
                   [](const NodeLooks::Group& a, const NodeLooks::Group& b) { return a.nodes > b.nodes; });
  rank.assign(sizes.size(), -1);
  for (size_t i = 0; i < looks.groups.size(); ++i) {
    looks.groups[i].color = groupColor(static_cast<int64_t>(i));
    // Maps a group's number to its place by size, from which its colour is chosen; for sizes 5, 9,
    // 5 rank becomes 1, 0, 2.
    rank[static_cast<size_t>(looks.groups[i].number)] = static_cast<int64_t>(i);
  }
  // Each group's bytes once, then a copy a node.
  thread_local std::vector<Bytes> bytes;
  bytes.resize(sizes.size());
  // Groups without nodes still have rank -1 and get the ungrouped colour, which no node reads.
  for (size_t group = 0; group < sizes.size(); ++group) bytes[group] = bytesOf(groupColor(rank[group]));
  const Bytes none = bytesOf(groupColor(-1));
  for (size_t id = 0; id < count; ++id) {
    const int32_t group = table.groupOf(static_cast<int32_t>(id));
    const bool known = group >= 0 && static_cast<size_t>(group) < rank.size();
    putBytes(looks.rgba, id, known ? bytes[static_cast<size_t>(group)] : none);
  }
}

}  // namespace

bool stylesNodes(const NetworkPaintSettings& settings) {
  return settings.nodeSize != NodeSizeRule::Fixed || settings.nodeColor != NodeColorRule::Fixed;
}

void computeNodeLooks(const DynamicNetwork& model, const NetworkPaintSettings& settings,
                      NodeLooks& looks) {
  const size_t count = model.nodes().size();
  const EdgeSpan edges = model.data().edges();
  const EdgeRange range = model.activeEdgeRange();
  // Both ends are cut to the store, and first to past, so the unsigned subtraction below cannot
  // wrap: 90 to 120 in a store of 100 edges becomes 90 to 100.
  const size_t past = std::min(range.past, edges.size());
  const size_t first = std::min(range.first, past);
  countActivity(edges.subspan(first, past - first), count, looks.activity);

  // looks may be reused from an earlier frame under other rules, so old sizes and colours are
  // cleared even when nothing replaces them.
  looks.diameter.clear();
  if (settings.nodeSize == NodeSizeRule::Activity) {
    looks.diameter.resize(count);
    const auto pointSize = static_cast<float>(settings.pointSize);
    const auto largest = static_cast<float>(settings.maxPointSize);
    for (size_t id = 0; id < count; ++id) {
      looks.diameter[id] = activityDiameter(looks.activity.activeEdges[id],
                                            looks.activity.mostActiveEdges, pointSize, largest);
    }
  }
  looks.rgba.clear();
  looks.groups.clear();
  looks.ungrouped = 0;
  if (settings.nodeColor == NodeColorRule::Fixed) return;
  // Sized before either colouring function runs, since both write by index.
  looks.rgba.resize(count * 4);
  if (settings.nodeColor == NodeColorRule::Recency) {
    colourByRecency(model, settings, looks);
  } else {
    colourByGroup(model, looks);
  }
}

const NodeLooks* frameNodeLooks(const DynamicNetwork* model, const NetworkPaintSettings& settings) {
  // Labels need the activity counts even when both rules are fixed, so they alone are reason
  // enough to compute looks.
  if (model == nullptr || (!stylesNodes(settings) && settings.labels <= 0)) return nullptr;
  thread_local NodeLooks looks;
  computeNodeLooks(*model, settings, looks);
  return &looks;
}

std::span<const uint8_t> shownNodeMask(const DynamicNetwork& model) {
  thread_local std::vector<uint8_t> mask;
  mask.clear();
  // An empty span stands for no node rule at all, which saves asking the model about each node.
  if (model.nodeLife() == NodeLifeRule::kAll) return {};
  mask.resize(model.nodes().size());
  for (size_t id = 0; id < mask.size(); ++id) {
    mask[id] = model.nodeShown(static_cast<int32_t>(id)) ? 1 : 0;
  }
  return mask;
}
