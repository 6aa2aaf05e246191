#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/EdgeStore.h"
#include "model/Node.h"
#include "model/Random.h"
#include "platform/Geometry.h"

// The network model: the time-stamped edges of one data set, a name per node
// id, the nodes with their positions and active edges, the current time and
// the settings of placement and layout.
//
// The containers are handed out by reference, not copied: the time window
// rebuilds the neighbour lists in place, the layout moves the nodes in place,
// and the view reads both.
class DynamicNetwork {
 public:
  // Writes "Init network!" and "Init regions!" to the system log.
  DynamicNetwork();

  DynamicNetwork* model() { return this; }

  // The data set path last handed to setPath; none before the first.
  const std::optional<std::string>& path() const { return path_; }
  // Loads the data set at `path` into this model (replacing what it held).
  void setPath(const std::string& path);
  // Derives the time range, the nodes and the history from the edge store,
  // writing the store to standard error.
  void update();

  // Adds one edge after every edge of an equal time; checks nothing.
  void addEdgeFrom(int32_t source, int32_t target, double time);

  std::vector<Node>& nodes() { return nodes_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  EdgeStore& data() { return data_; }
  const EdgeStore& data() const { return data_; }
  std::map<int32_t, std::string>& uniqueNames() { return uniqueNames_; }

  // Node positions one and two completed layout steps ago, by node index.
  // The layout step's momentum term reads nothing else of them.
  const std::vector<Point>& prevNodes() const { return prevNodes_; }
  const std::vector<Point>& prevPrevNodes() const { return prevPrevNodes_; }

  double time() const { return time_; }
  double minTime() const { return minTime_; }
  double maxTime() const { return maxTime_; }

  // Moves the model to time t: ten (or eleven) layout steps when t is later,
  // then the neighbour lists of every node are rebuilt for t.
  void setTime(double t);
  // The earliest time stamp later than the current time, or minTime when
  // none is later.
  double nextTimeInterval() const;

  // One damped force-directed step; nothing happens for a negative dt.
  void advanceNodePositions(double dt);
  // Scatters every node to a random point of initRegion.
  void resetPositions();

  Rect initRegion() const { return initRegion_; }
  void setInitRegion(Rect region) { initRegion_ = region; }
  float repelForce() const { return repelForce_; }
  void setRepelForce(float force) { repelForce_ = force; }
  int32_t repelFrameSkip() const { return repelFrameSkip_; }
  void setRepelFrameSkip(int32_t skip) { repelFrameSkip_ = skip; }
  float springConstant() const { return springConstant_; }
  void setSpringConstant(float constant) { springConstant_ = constant; }

  // maxTime - minTime truncated toward zero; 0 when it does not fit 32 bits.
  int32_t timespan() const;
  int32_t edgeCount() const;
  int32_t nodeCount() const;

 private:
  // The neighbour lists flattened, for the steps of one setTime: the lists
  // cannot change while it runs, and one array is faster to walk than a
  // list per node. Sources in index order, each with its run of targets.
  struct StepLists {
    std::vector<uint32_t> sources, starts, targets;
  };
  void takeStepLists();
  void advance(double dt, const StepLists* lists);

  void placeNewNodes(size_t count);
  void syncHistorySize();
  void rebuildNeighbors(const StepLists* current);

  EdgeStore data_;
  std::vector<Node> nodes_;
  std::vector<Point> prevNodes_;
  std::vector<Point> prevPrevNodes_;
  std::map<int32_t, std::string> uniqueNames_;
  double time_ = 0.0;
  double minTime_ = 0.0;
  double maxTime_ = 0.0;
  std::optional<std::string> path_;
  StepLists stepLists_;
  Rect initRegion_{{0.0f, 0.0f}, {1.0f, 1.0f}};
  float repelForce_ = 0.00004f;
  int32_t repelFrameSkip_ = 20;
  float springConstant_ = 2.0f;
};

// The layout step's repulsion counter, shared by the whole process: it
// advances once in every step that gets past the springs and returns to 0 at
// each repulsion.
int32_t layoutRepelCounter();
