#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Geometry.h"
#include "view/NodeLooks.h"

class DynamicNetwork;
struct NetworkPaintSettings;

// Everything one frame of the network draws, worked out from the model and
// the paint settings and held in arrays of its own: the frame can be drawn
// (view/NetworkPainter.h, drawFramePlan) after the model has moved on, on
// another thread. Its vectors keep their room from one frame to the next.
struct FramePlan {
  struct Vertex {
    float x, y;
  };
  // A vertex of a fading line: its place and its colour's bytes.
  struct ColouredVertex {
    float x, y;
    uint8_t rgba[4];
  };
  using Components = std::array<float, 4>;
  // Points drawn at one size: `count` indices of `points` from `first`
  // (where round points of sizes of their own cannot be drawn).
  struct PointRun {
    float size = 0.0f;
    size_t first = 0;
    size_t count = 0;
  };
  // A run of fading lines: `count` vertices of fadeVertices from `first`.
  struct LineRun {
    size_t first = 0;
    size_t count = 0;
  };

  Rect bounds{};
  // Without a model only the background is drawn.
  bool hasModel = false;
  // One vertex per node in index order, then (unless the lines fade) two
  // per active edge whose target is a node.
  std::vector<Vertex> vertices;
  size_t nodes = 0;
  size_t lineEnds = 0;
  Components point{};
  Components line{};
  int32_t pointSize = 0;
  // Nodes sized or coloured by a rule: the lines first, then the nodes.
  bool styled = false;
  // Every node drawn as a point, in index order, at the point size (plain
  // frames only); otherwise the indices in `points`, in runs.
  bool everyNode = true;
  std::vector<uint32_t> points;
  std::vector<PointRun> pointRuns;
  // The looks of the nodes (rgba per node when the colour rule is not
  // fixed, diameter when the size rule is not): those given to planFrame,
  // or else the plan's own. Sized nodes are drawn at their diameter in
  // steps of half a pixel, `stepped` (per node).
  const NodeLooks* givenLooks = nullptr;
  NodeLooks ownLooks;
  const NodeLooks& looks() const { return givenLooks ? *givenLooks : ownLooks; }
  std::vector<float> stepped;
  // Lines that fade by age, from vertices of their own, blended.
  bool fading = false;
  std::vector<ColouredVertex> fadeVertices;
  std::vector<LineRun> fadeRuns;
  // The selected node drawn once more on top (-1: none), after its story
  // when that is asked: its active edges and its partners' rings.
  int64_t selected = -1;
  bool story = false;
  std::vector<Vertex> storyLines;
  std::vector<Vertex> storyPartners;
};

// Fills `plan` for a frame of `model` (null: none) with `settings`, at the
// model's time. Under a size or colour rule the nodes take `looks`, which
// must then last as long as the plan is drawn from, or when none are
// given, looks of the plan's own. Networks of many nodes are written in
// parts on the model's worker pool, each part to places fixed beforehand.
void planFrame(const DynamicNetwork* model, const NetworkPaintSettings& settings, FramePlan& plan,
               const NodeLooks* looks = nullptr);
