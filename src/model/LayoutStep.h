#pragma once

#include <cstdint>
#include <vector>

#include "model/Node.h"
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
class LayoutStep {
 public:
  explicit LayoutStep(RepelCounter& counter = RepelCounter::shared()) : counter_(&counter) {}

  float repelForce() const { return repelForce_; }
  void setRepelForce(float force) { repelForce_ = force; }
  int32_t repelFrameSkip() const { return repelFrameSkip_; }
  void setRepelFrameSkip(int32_t skip) { repelFrameSkip_ = skip; }
  float springConstant() const { return springConstant_; }
  void setSpringConstant(float constant) { springConstant_ = constant; }
  const RepelCounter& counter() const { return *counter_; }

  // Node positions one and two completed steps ago, by node index.
  const std::vector<Point>& prevNodes() const { return prevNodes_; }
  const std::vector<Point>& prevPrevNodes() const { return prevPrevNodes_; }

  // One step along the nodes' own lists; nothing happens for a negative dt.
  void advance(std::vector<Node>& nodes, double dt);

  // For a run of steps in which no list changes: the lists flattened into
  // one array, which is faster to walk than a list per node. Steps on them
  // give the very same positions as advance() would.
  void takeStepLists(const std::vector<Node>& nodes);
  void advanceOnStepLists(std::vector<Node>& nodes, double dt);
  // The nodes whose lists were not empty when the lists were taken.
  const std::vector<uint32_t>& stepSources() const { return stepLists_.sources; }

  // Both history lists become copies of the nodes, as after a load.
  void restartHistory(const std::vector<Node>& nodes);
  // Scatters every node to a random point of `region` (x drawn before y),
  // keeping the history so that the next steps carry part of the jump on.
  void scatter(std::vector<Node>& nodes, Rect region);

 private:
  // The neighbour lists flattened: sources in index order, each with its
  // run of targets.
  struct StepLists {
    std::vector<uint32_t> sources, starts, targets;
  };
  void step(std::vector<Node>& nodes, double dt, const StepLists* lists);
  void syncHistorySize(const std::vector<Node>& nodes);

  RepelCounter* counter_;
  std::vector<Point> prevNodes_;
  std::vector<Point> prevPrevNodes_;
  StepLists stepLists_;
  float repelForce_ = 0.00004f;
  int32_t repelFrameSkip_ = 20;
  float springConstant_ = 2.0f;
};
