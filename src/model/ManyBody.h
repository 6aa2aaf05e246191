#pragma once

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "model/WorkerPool.h"
#include "platform/Geometry.h"

namespace many_body {
// A run of bodies where they lie: `mass` null for bodies of mass 1 each.
struct BodyRun {
  const float* x;
  const float* y;
  const float* mass;
  uint32_t count;
};
// Room to copy runs into where the processor cannot read them in place.
struct Copy {
  std::vector<float> x, y, mass;
};
}  // namespace many_body

// The forces of the layout that act between all nodes rather than along
// edges: every node taking part is pushed away from every other one by
// repulsion / distance (as a many-body force of negative strength), and
// pulled toward a centre by centerPull times its distance from it.
//
// The repulsion is worked out on a Barnes-Hut quadtree: a cell of nodes
// far enough from a leaf of the tree (its width below theta times the
// distance from the leaf's box to the cell's centre of mass) acts on every
// node of the leaf as one body of the cell's count at that centre; theta 0
// takes every pair one by one. Below kMinDistance the repulsion of a pair
// stays at repulsion / kMinDistance, and nodes on exactly one spot push
// each other apart along a direction of each node's own (a fixed one per
// node index), so nothing becomes infinite.
//
// The tree is built and walked in an order fixed by the positions alone,
// every sum in a fixed order, so that the forces are the same bits whatever
// the number of threads of the pool.
//
// The steps of one run of the layout (a tick's walk) move the nodes only a
// little from one step to the next, and the far part of the repulsion
// changes slowly. A step may therefore hold it (see prepare's `holdFar`):
// every node keeps the pushes of the cells that were far from its leaf at
// the last step worked out afresh, and takes the pushes of the nodes that
// were near anew, from where they are now. Every pair is counted once,
// either way; the near pushes, which change fast and keep nodes from
// overlapping, are never held. A held far part is worked out afresh every
// kFarFieldEvery steps.
class ManyBody {
 public:
  // The repulsion of two nodes closer than this is that at this distance.
  static constexpr float kMinDistance = 0.001f;
  // What the step takes at most: beyond these the forces would overflow (a
  // repulsion) or the damped movement swing ever wider (a pull; with the
  // steps of 0.1 it does from 240 on).
  static constexpr float kMaxRepulsion = 1.0e6f;
  static constexpr float kMaxCenterPull = 100.0f;
  static constexpr float kDefaultTheta = 0.9f;

  // Stored as given; the step takes a value that is not a number, negative
  // or zero as off, and one above the maximum as the maximum (see
  // effective*).
  float repulsion() const { return repulsion_; }
  void setRepulsion(float repulsion) { repulsion_ = repulsion; }
  float theta() const { return theta_; }
  void setTheta(float theta) { theta_ = theta; }
  float centerPull() const { return centerPull_; }
  void setCenterPull(float pull) { centerPull_ = pull; }
  Point centre() const { return centre_; }
  void setCentre(Point centre) { centre_ = centre; }

  float effectiveRepulsion() const;
  float effectiveCenterPull() const;
  // theta that is not a number or negative is the default one; any other
  // (above 2 as well) is taken as it is.
  float effectiveTheta() const;
  // Whether a step has anything to add.
  bool active() const { return effectiveRepulsion() > 0.0f || effectiveCenterPull() > 0.0f; }

  // The force on every node v below `count` from the positions: repulsion
  // and pull added in that order, for the nodes taking part: `shown[v]` not
  // 0 (all when `shown` is null) and a finite position. The others get
  // (-0, -0), which added to any force leaves it as it is.
  void compute(const Point* positions, size_t count, const uint8_t* shown, Point* forces,
               WorkerPool& pool, bool holdFar = false);
  // The same in two steps, for a caller with a pass of its own over the
  // nodes: prepare() works everything out, force(v) then gives node v's
  // force (until the next prepare; the positions must stay until then).
  // A caller that has the box of the nodes taking part (found in a pass
  // of its own) hands it in as `known`, which saves a pass.
  struct Bounds {
    float minX = std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    size_t taking = 0;
    void take(Point p) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
      ++taking;
    }
    void take(const Bounds& other) {
      minX = std::min(minX, other.minX);
      minY = std::min(minY, other.minY);
      maxX = std::max(maxX, other.maxX);
      maxY = std::max(maxY, other.maxY);
      taking += other.taking;
    }
  };
  static bool takesPart(const uint8_t* shown, size_t v, Point p) {
    return (shown == nullptr || shown[v] != 0) && std::isfinite(p.x) && std::isfinite(p.y);
  }
  // Whether prepare() builds the tree (else force() works out the pull alone).
  bool repels() const { return effectiveRepulsion() > 0.0f; }
  // `holdFar`: this step follows the last one on the same nodes, with the
  // same `shown`, only their positions changed in between. The far part
  // of the repulsion is then held, unless the last step held nothing to
  // hold (or kFarFieldEvery - 1 steps held it already), the settings
  // changed, a node stopped taking part, or nodes shared a spot.
  void prepare(const Point* positions, size_t count, const uint8_t* shown, WorkerPool& pool,
               const Bounds* known = nullptr, bool holdFar = false);
  Point force(size_t v) const {
    if (stepRepulsion_ == 0.0f) return pullAlone(v);
    // Where its force was kept, in tree order.
    const uint32_t place = placeOf_[v];
    return place == kNoPlace ? Point{-0.0f, -0.0f} : gatheredForces_[place];
  }
  // For a caller with a pass of its own right before prepare (the walk's
  // springs): beginHold() says whether the coming step can hold the far
  // part, in how many parts holdPart() then takes the positions into the
  // tree (in that pass, any thread any part); prepare() with `holdFar`
  // and these positions goes on from there. `known`: the box of the nodes
  // taking part.
  unsigned beginHold(const Point* positions, size_t count, const uint8_t* shown,
                     const Bounds& known);
  void holdPart(unsigned part);
  // Whether the last prepare held the far part.
  bool heldFar() const { return heldLast_; }
  static constexpr unsigned kFarFieldEvery = 10;

  // The quadtree's leaves take at most this many nodes (nodes on one spot
  // share a leaf, however many).
  static constexpr uint32_t kLeafSize = 16;

 private:
  struct Cell {
    float minX, minY, maxX, maxY;  // the box of its nodes
    float cx, cy;                  // centre of mass
    float mass;                    // node count
    float width;                   // the box's longer side
    uint32_t first, past;          // its nodes in tree order
    uint32_t child;                // first child (children follow it), kLeaf for none
    uint32_t children;
    bool same;                     // a leaf whose nodes are all on one spot
  };
  struct Box {
    float minX, minY, maxX, maxY;
  };
  // Nodes or cells acting as one body each, by quantity; the vectors only
  // grow, `size` says how many are in use.
  struct Bodies {
    std::vector<float> x, y, mass;
    size_t size = 0;
    void reserve(size_t wanted) {
      if (x.size() >= wanted) return;
      const size_t grown = std::max(wanted, 2 * x.size());
      x.resize(grown);
      y.resize(grown);
      mass.resize(grown);
    }
    void push(float bx, float by, float bm) {
      reserve(size + 1);
      x[size] = bx;
      y[size] = by;
      mass[size] = bm;
      ++size;
    }
  };
  // A part's scratch for the walk, kept from step to step.
  struct Scratch {
    Bodies far;
    std::vector<uint32_t> near;  // cells whose nodes act one by one (or as one, on one spot)
    std::vector<uint32_t> stack;
    std::vector<std::vector<uint32_t>> checks;  // by depth
    // The part's leaves in walk order, with the runs of bodies near each
    // (those of leaf k from runStarts[k] to runStarts[k + 1]): what a step
    // that holds the far part walks.
    struct Leaf {
      uint32_t first, past;  // its nodes in tree order
      uint32_t distinct;     // how many sums: 1 for nodes on one spot
    };
    std::vector<Leaf> leaves;
    std::vector<uint32_t> runStarts;
    std::vector<many_body::BodyRun> heldRuns;
    std::vector<many_body::BodyRun> runs;  // the near bodies of a leaf
    many_body::Copy copy;
    bool crowded = false;  // a leaf of several nodes on one spot
    bool lost = false;     // a node of the part no longer takes part
  };
  struct Sums {
    double x, y;
  };
  struct Pushes2 {
    float x, y;
  };

  void sortIntoGrid(const Point* positions, size_t count, const uint8_t* shown,
                    const Bounds* known, WorkerPool& pool);
  void buildTop(unsigned threads);
  void gatherFrontier(size_t f);
  void buildCell(uint32_t cell, const Box& box, uint32_t& nextFree);
  void finishCell(uint32_t cell, const Sums& sums);
  bool farEnough(const Cell& source, const Cell& target) const;
  Point pulled(Point at, Point force) const;
  Point pullAlone(size_t v) const;
  static constexpr uint32_t kNoPlace = 0xFFFFFFFFu;
  void walkTop(uint32_t cell, size_t depth, uint32_t first, uint32_t past, Scratch& scratch);
  void visit(uint32_t target, size_t depth, Scratch& scratch);
  void refine(uint32_t target, const std::vector<uint32_t>& check, std::vector<uint32_t>& next,
              Scratch& scratch);
  void resolveForLeaf(uint32_t source, uint32_t target, Scratch& scratch);
  void leafForces(uint32_t target, Scratch& scratch);
  void nearRuns(const uint32_t* near, size_t cells, std::vector<many_body::BodyRun>& runs) const;
  void finishNodes(uint32_t at, uint32_t past, Pushes2 far, Pushes2 near, float coincident);
  Bounds findBounds(const Point* positions, size_t count, const uint8_t* shown, WorkerPool& pool);
  bool holdFar(size_t count, const Bounds* known, WorkerPool& pool);
  void heldLeafForces(Scratch& scratch);

  float repulsion_ = 0.0f;
  float theta_ = kDefaultTheta;
  float centerPull_ = 0.0f;
  Point centre_{0.5f, 0.5f};

  // The state of one compute(); every buffer is kept from step to step.
  float stepRepulsion_ = 0.0f, stepPull_ = 0.0f, stepTheta2_ = 0.0f;
  const Point* positions_ = nullptr;
  const uint8_t* shown_ = nullptr;
  size_t taking_ = 0;              // nodes taking part
  bool bounded_ = false;           // no coordinate far out (see the sums)
  unsigned levels_ = 0;            // of the top grid
  unsigned sortParts_ = 0;         // parts of the pass that sorts the nodes into the grid
  std::vector<Bounds> partBounds_;
  std::vector<uint32_t> keys_;     // each node's part and grid cell in runCells_, kNotTaking for none
  // Per part and grid cell: how many of the part's nodes, and where they
  // end in the part's run.
  struct RunCell {
    uint32_t count, end;
  };
  std::vector<RunCell> runCells_;
  std::vector<uint32_t> gridStarts_;  // where each grid cell's nodes start in tree order
  // Each part's nodes sorted into grid cells, in the part's own range (a
  // node's position and index side by side: the runs are short, and each
  // is read by another thread).
  struct RunNode {
    float x, y;
    uint32_t node;
  };
  std::vector<RunNode> runs_;
  // The nodes as gathered from the runs (grid cell by grid cell, in node
  // order within each), and each one's force there: the walk writes only
  // the places of its own part, the forces are put into node order after.
  std::vector<uint32_t> gathered_;  // node index by place
  std::vector<uint32_t> placeOf_;   // place by node, kNoPlace for none
  std::vector<Point> gatheredForces_;
  std::vector<uint32_t> places_;  // place at gathering by place in tree order
  std::vector<float> xs_, ys_;    // positions in tree order
  std::vector<uint32_t> scratchPlaces_;
  std::vector<float> scratchXs_, scratchYs_;
  std::vector<Cell> cells_;
  std::vector<Sums> sums_;
  std::vector<std::pair<uint32_t, uint32_t>> topLevels_;  // (level, prefix) of each top cell
  std::vector<uint32_t> topStack_;
  uint32_t topCells_ = 0;
  // The cells below the top grid's internal cells: the walk starts at each,
  // and the tree below each is built on its own. With where its cells go,
  // and the parts of the passes over them.
  std::vector<uint32_t> frontier_, frontierCells_, frontierStarts_;
  unsigned frontierParts_ = 0;
  std::vector<Scratch> scratch_;
  // The far part of each node's pushes by place in tree order, as the
  // last step worked out afresh found it, and what that step was for.
  std::vector<Pushes2> farPushes_;
  bool holdable_ = false, heldLast_ = false;
  const Point* begun_ = nullptr;  // the positions of a hold begun by the caller
  const uint8_t* begunShown_ = nullptr;
  unsigned heldSteps_ = 0;
  size_t heldCount_ = 0;
  float heldRepulsion_ = 0.0f, heldTheta2_ = 0.0f;
};
