#pragma once

#include <cstdint>
#include <vector>

#include "model/ManyBody.h"
#include "model/NeighborLists.h"
#include "model/Node.h"
#include "model/WalkIndex.h"
#include "model/WorkerPool.h"
#include "platform/Geometry.h"

// Paces the layout step's push away from the centroid: it advances once in
// every step that gets past the springs and returns to 0 at each push. It
// carries over from one data set to the next and is never reset by a load
// or a scatter. The program's models share one counter (shared()); a test
// that needs a count of its own gives its model a counter of its own.
class RepelCounter {
 public:
  int32_t value() const { return value_; }
  void setValue(int32_t value) { value_ = value; }

  static RepelCounter& shared();

 private:
  int32_t value_ = 0;
};

// One damped force-directed step of the layout over a sequence of nodes,
// with the state that the steps carry from one to the next: the positions
// of one and two steps ago and the pacing of the push.
//
// A step: springs without rest length along every active edge (the nodes'
// neighbour lists), source by source in index order; every
// (repelFrameSkip + 1)-th step a push of every node the distance repelForce
// straight away from the centroid; then each node moves on by 0.2 of its
// previous step's movement plus its force scaled by dt squared. Two ends of
// an edge closer than 0.001 (but further apart than 0.0001) stop the whole
// step: nothing moves, the history stays and the counter stands.
//
// With a node repulsion or a centre pull (ManyBody), the forces between all
// nodes are added to the springs' once the springs are done, so that the
// momentum and the history treat them as they treat the springs. Both are
// 0 by default, and then the step is exactly the one above.
//
// advance() is the step as just said, on the nodes and their own lists.
// A walk (beginWalk, walkStep, endWalk) runs the same steps for a run in
// which no list changes, as setTime's are, on arrays of its own and on
// several threads; it gives the very same bits (see walkStep).
class LayoutStep {
 public:
  explicit LayoutStep(RepelCounter& counter = RepelCounter::shared(),
                      WorkerPool& pool = WorkerPool::shared())
      : counter_(&counter), pool_(&pool) {}

  float repelForce() const { return repelForce_; }
  void setRepelForce(float force) { repelForce_ = force; }
  int32_t repelFrameSkip() const { return repelFrameSkip_; }
  void setRepelFrameSkip(int32_t skip) { repelFrameSkip_ = skip; }
  float springConstant() const { return springConstant_; }
  void setSpringConstant(float constant) { springConstant_ = constant; }
  const RepelCounter& counter() const { return *counter_; }
  // The forces between all nodes (see ManyBody): a repulsion of
  // nodeRepulsion / distance from every other node, approximated with the
  // opening angle repulsionTheta, and a pull of centerPull times the
  // distance toward pullCentre.
  float nodeRepulsion() const { return manyBody_.repulsion(); }
  void setNodeRepulsion(float repulsion) { manyBody_.setRepulsion(repulsion); }
  float repulsionTheta() const { return manyBody_.theta(); }
  void setRepulsionTheta(float theta) { manyBody_.setTheta(theta); }
  float centerPull() const { return manyBody_.centerPull(); }
  void setCenterPull(float pull) { manyBody_.setCenterPull(pull); }
  Point pullCentre() const { return manyBody_.centre(); }
  bool manyBodyActive() const { return manyBody_.active(); }
  void setPullCentre(Point centre) { manyBody_.setCentre(centre); }
  // The threads the walk's steps run on.
  WorkerPool& pool() const { return *pool_; }

  // How many parts a walk's step is cut into: 0 (the default) chooses by
  // the graph's size and the pool's threads, so that small graphs stay on
  // the calling thread; any other number is used as it is, whatever the
  // size (the result is the same either way).
  unsigned walkParts() const { return walkParts_; }
  void setWalkParts(unsigned parts) { walkParts_ = parts; }

  // Node positions one and two completed steps ago, by node index.
  const std::vector<Point>& prevNodes() const { return prevNodes_; }
  const std::vector<Point>& prevPrevNodes() const { return prevPrevNodes_; }

  // One step along the nodes' own lists; nothing happens for a negative dt.
  // `shown` (by node index; all nodes when null) says which nodes take part
  // in the forces between all nodes: the others neither push nor feel them.
  // `holdFar`: the step follows one on the same nodes with the same
  // `shown`, which only moved them (see ManyBody).
  void advance(std::vector<Node>& nodes, double dt, const std::vector<uint8_t>* shown = nullptr,
               bool holdFar = false);

  // A walk: takes the nodes' lists and positions, steps on its own copies,
  // and hands positions and forces back at the end. Between beginWalk and
  // endWalk nothing else may touch the nodes or the history. `shown` is as
  // for advance, for the whole walk. The index of the lists stays from one
  // walk to the next: beginWalk patches it where a few lists changed (as a
  // time window's do from tick to tick) and makes it anew where many did.
  void beginWalk(const std::vector<Node>& nodes, const std::vector<uint8_t>* shown = nullptr);
  void walkStep(double dt);
  void endWalk(std::vector<Node>& nodes);
  // The lists the last walk stepped along (the nodes' lists at its start),
  // or null when its index holds them with gaps.
  const NeighborLists* walkLists() const { return index_.gapped() ? nullptr : &index_.lists; }
  // How many walks found their index patched by the lists that changed
  // since the walk before, rather than made anew.
  size_t walkIndexPatches() const { return indexPatches_; }

  // Puts node `index` at `at` with its history there too, so that it
  // carries no movement from where it was.
  void placeNode(std::vector<Node>& nodes, size_t index, Point at);
  // Both history lists become copies of the nodes, as after a load.
  void restartHistory(const std::vector<Node>& nodes);
  // Scatters every node to a random point of `region` (x drawn before y),
  // keeping the history so that the next steps carry part of the jump on.
  void scatter(std::vector<Node>& nodes, Rect region);

 private:
  // One part of a walk's step: a range of nodes whose forces and movement
  // it works out alone. The edges leaving them are a range of edge numbers.
  struct Part {
    uint32_t firstNode, pastNode;
  };
  void syncHistorySize(const std::vector<Node>& nodes);
  // The mask ManyBody reads for `count` nodes: null for all of them.
  const uint8_t* shownFor(const std::vector<uint8_t>* shown, size_t count);
  // The walk's mask, the same way.
  const uint8_t* walkMask(size_t count);
  // Makes the walk's index that of the nodes' lists, by a patch where few
  // changed.
  void updateWalkIndex(const std::vector<Node>& nodes, bool sameNodes, bool tooMany);
  void cutIntoParts();
  void springs(const Part& part, uint32_t& firstStop);
  template <bool kCut>
  void gatherForces(const Part& part, uint32_t cut);

  RepelCounter* counter_;
  WorkerPool* pool_;
  std::vector<Point> prevNodes_;
  std::vector<Point> prevPrevNodes_;
  float repelForce_ = 0.00004f;
  int32_t repelFrameSkip_ = 20;
  float springConstant_ = 2.0f;
  unsigned walkParts_ = 0;
  ManyBody manyBody_;
  std::vector<Point> manyForces_;     // of the current step, by node
  std::vector<Point> plainPositions_;  // advance()'s positions for ManyBody
  std::vector<uint8_t> walkShown_, paddedShown_;
  bool walkShownAll_ = true;
  // With the repulsion on, the box of the nodes taking part in the walk's
  // next step, found by the pass that made their positions (by its parts).
  ManyBody::Bounds walkBounds_;
  bool walkBoundsKnown_ = false;
  std::vector<ManyBody::Bounds> partBounds_;

  // The walk's state: the index of the lists (see WalkIndex), kept from
  // one walk to the next and patched where lists changed.
  WalkIndex index_;
  // Edge e's pull on its source in the current step, and whether there is
  // one (an edge too short for a direction, or a gap, has none).
  std::vector<Point> sourceTerms_;
  std::vector<uint8_t> sourceSkips_;
  // By part of the check of the lists: the nodes whose lists changed.
  std::vector<std::vector<uint32_t>> changedByPart_;
  std::vector<size_t> changedEntries_;  // by part: their entries, old and new
  std::vector<uint32_t> changed_;
  // Once a patch found no room, the index is built with gaps from then on.
  bool gapsWanted_ = false;
  size_t indexPatches_ = 0;
  bool indexReady_ = false;
  std::vector<Part> parts_;
  std::vector<uint32_t> firstStops_;  // per part
  std::vector<Point> positions_, forces_;
  // Where a step writes: the moved positions, and on a push step the
  // pushed positions (the next history) as well.
  std::vector<Point> moved_, pushed_;
  bool stepped_ = false;
  unsigned walkSteps_ = 0;  // since beginWalk: the later ones may hold the far repulsion
  // The walk's steps end in the springs: the positions and lists stand,
  // so every further step of the walk would end there in the same way.
  bool stalled_ = false;
};
