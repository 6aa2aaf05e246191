#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DataSetLoad.h"
#include "model/EdgeStore.h"
#include "model/LayoutStep.h"
#include "model/LoadOutcome.h"
#include "model/NameTable.h"
#include "model/NodeLife.h"
#include "model/NodeTable.h"
#include "model/Node.h"
#include "model/Random.h"
#include "model/RecordParser.h"
#include "model/TimeWindow.h"
#include "platform/Geometry.h"
#include "platform/RandomSeed.h"

// The network model: the time-stamped edges of one data set, a name per node
// id, the nodes with their positions and active edges, the current time and
// the settings of placement and layout.
//
// The containers are handed out by reference, not copied: the time window
// rebuilds the neighbour lists in place, the layout moves the nodes in place,
// and the view reads both.
//
// The model is the composition of its parts: the record parser reads a
// data set, the dump writes it out, the time window picks the active edges
// and the layout step moves the nodes.
class DynamicNetwork {
 public:
  // Writes "Init network!" and "Init regions!" to the system log. The model
  // shares the process's layout repulsion counter, random seeder and
  // worker pool.
  DynamicNetwork();
  // The same with a counter, a seeder and a pool of the caller's own (for
  // tests that must not see other models' steps or seeds, or that choose
  // the threads).
  explicit DynamicNetwork(RepelCounter& repelCounter,
                          RandomSeeder& seeder = RandomSeeder::shared(),
                          WorkerPool& pool = WorkerPool::shared());

  // The threads the model's passes (the layout's walk, the rebuild of the
  // active-edge lists) run on; the painter's too.
  WorkerPool& workerPool() const { return layout_.pool(); }

  DynamicNetwork* model() { return this; }

  // The data set path last handed to setPath; none before the first.
  const std::optional<std::string>& path() const { return path_; }
  // Loads the data set at `path` into this model (replacing what it held).
  // When the file cannot be read the model keeps the new path and an empty
  // name table, and nothing else changes; loadError() then says why.
  void setPath(const std::string& path);
  // Why the last setPath could not read its file ("No such file or
  // directory", "not a regular file or pipe", "too large to read into
  // memory"); empty after a load that read its file, and before any load.
  const std::string& loadError() const { return loadError_; }
  // The largest file a load reads, in bytes; a larger one cannot be read.
  // By default a quarter of the machine's memory.
  size_t readLimit() const { return readLimit_; }
  void setReadLimit(size_t bytes) { readLimit_ = bytes; }
  // How setPath reads a file: its format (none chosen: found from the
  // content) and the zone of time stamps without one (local by default).
  const ReadOptions& readOptions() const { return readOptions_; }
  void setReadOptions(const ReadOptions& options) { readOptions_ = options; }
  // What the last load read: the format, the records taken, the lines not
  // taken and why (for a file from which nothing could be taken, why not,
  // quoting the first line that failed); for a file that could not be read,
  // loadError() as the reason. loadReport().describe() is one line for a
  // status bar ("CSV: 1200 records, 3 lines not taken (line 7: ...)").
  // Before any load: no records and no reason.
  const FormatReport& loadReport() const { return loadReport_; }
  // What the last load that reached the model came to (read, or why not;
  // the records, the lines not taken, the report), as installLoaded worked
  // it out. Before any load: read, with no path and no records.
  const LoadOutcome& loadOutcome() const { return loadOutcome_; }
  // Puts a parsed data set in place of the edges and names held (the edges
  // move into the store as they are, sorted by time only when the text was
  // not in time order), then derives the rest as update() does and moves to
  // minTime, as a load of a file with that text would (it neither seeds nor
  // sets the path).
  void install(ParsedRecords records);
  // What setPath does once the file is read: takes a data set that
  // readDataSet (or loadDataSet alone) gave for `path`, on this thread or
  // another, as setPath(path) would have taken it: the path, the seed, the
  // names, the reason of a file that cannot be read, the edges. Gives the
  // load's outcome (loadOutcome()); a cancelled load changes nothing and
  // gives none.
  const LoadOutcome* installLoaded(const std::string& path, LoadedDataSet loaded);
  // Derives the time range, the nodes and the history from the edge store,
  // writing the store to standard error.
  void update();

  // Adds one edge after every edge of an equal time; checks nothing.
  void addEdgeFrom(int32_t source, int32_t target, double time);

  std::vector<Node>& nodes() { return nodes_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  EdgeStore& data() { return data_; }
  const EdgeStore& data() const { return data_; }
  // The name table as an ordered map from id to name. It is made from the
  // loaded names on the first call after a load (they are held compactly
  // until then) and is the model's name table from then on.
  std::map<int32_t, std::string>& uniqueNames();
  // The name of a node, "" when it has none; reads the compact table
  // without making the map.
  std::string_view nameOf(int32_t id) const;
  // How many names the name table holds, without making the map.
  size_t nameCount() const { return namesMapped_ ? uniqueNames_.size() : loadedNames_.size(); }
  // What the last load said of the nodes beyond their names: their groups
  // (a contact list's classes, a CSV's group columns), by node id.
  const NodeTable& nodeTable() const { return nodeTable_; }
  // Puts a node table of other origin (a node table file) in place of the
  // load's; the next load replaces it with its own again.
  void setNodeTable(NodeTable table) { nodeTable_ = std::move(table); }
  // Whether the last load's times were plain numbers (a CSV's or an edge
  // list's), not dates; such times starting below 10^8 are shown as time
  // elapsed (model/TimeDisplay.h).
  bool timesAreNumbers() const { return timesAreNumbers_; }

  // Node positions one and two completed layout steps ago, by node index.
  // The layout step's momentum term reads nothing else of them.
  const std::vector<Point>& prevNodes() const { return layout_.prevNodes(); }
  const std::vector<Point>& prevPrevNodes() const { return layout_.prevPrevNodes(); }

  double time() const { return time_; }
  double minTime() const { return minTime_; }
  double maxTime() const { return maxTime_; }

  // Moves the model to time t: ten (or eleven) layout steps when t is later,
  // then the neighbour lists of every node are rebuilt for t.
  void setTime(double t);

  // The length of the time window, in seconds: 0 (the default) makes the
  // edges of the latest time stamp not later than the time active, as the
  // program always did; a length D > 0 every edge whose time lies in
  // (time - D, time]; kWholePast (infinity) every edge up to the time. A
  // new length takes effect at once: the lists are rebuilt for the current
  // time (no layout step runs). Negative lengths and NaN count as 0.
  double timeWindow() const { return windowLength_; }
  void setTimeWindow(double seconds);

  // The active edges: the indices [first, past) into data().edges() of the
  // edges active at the current time, whatever the window's length (they
  // are always one run of the time-ordered store). With length 0 that is
  // the latest stamp's edges, or before the first stamp the store's first
  // edge alone; empty with an empty store. The neighbour lists hold the
  // targets of exactly these edges, source by source; an edge that names
  // an id without a node (only edges added by hand can) lies in the range
  // but in no list, and readers pass it over. Drawing, labels, export and
  // the readout read the active edges through this; each one's age is
  // time() minus its time.
  EdgeRange activeEdgeRange() const { return active_; }

  // Which nodes are shown (all by default; see model/NodeLife.h). A new
  // rule takes effect at once. Nodes not shown still move by the layout.
  NodeLifeRule nodeLife() const { return nodeLife_.rule(); }
  void setNodeLife(NodeLifeRule rule);
  // Whether node `id` is shown at the current time; false for an id that
  // is no node's index.
  bool nodeShown(int32_t id) const {
    return id >= 0 && static_cast<size_t>(id) < nodes_.size() && nodeLife_.shown(id);
  }
  // How many nodes are shown (nodeCount() with the rule all).
  size_t shownNodeCount() const {
    return nodeLife_.rule() == NodeLifeRule::kAll ? nodes_.size() : nodeLife_.shownCount();
  }
  // Where a node shown for the first time on a move forward goes: kKeep
  // (the default) leaves it where the layout has it; kNear puts it at the
  // position of the first partner its first edge names, when that one was
  // shown before, offset by a small random draw (random(): seeded as the
  // placement of a load is) of up to a hundredth of the initial region's
  // size either way; its history goes with it, so it carries no movement
  // from where it was. With the node rule all no node is ever shown for
  // the first time, and nothing moves.
  NewNodePlacement placeNew() const { return placeNew_; }
  void setPlaceNew(NewNodePlacement placement) { placeNew_ = placement; }
  // The earliest time stamp later than the current time, or minTime when
  // none is later.
  double nextTimeInterval() const;

  // One damped force-directed step; nothing happens for a negative dt.
  void advanceNodePositions(double dt);
  // Scatters every node to a random point of initRegion.
  void resetPositions();

  Rect initRegion() const { return initRegion_; }
  void setInitRegion(Rect region);
  float repelForce() const { return layout_.repelForce(); }
  void setRepelForce(float force) { layout_.setRepelForce(force); }
  int32_t repelFrameSkip() const { return layout_.repelFrameSkip(); }
  void setRepelFrameSkip(int32_t skip) { layout_.setRepelFrameSkip(skip); }
  float springConstant() const { return layout_.springConstant(); }
  void setSpringConstant(float constant) { layout_.setSpringConstant(constant); }
  // The forces of the layout between all nodes, off (0) by default: a
  // repulsion of nodeRepulsion / distance from every other node (Barnes-Hut,
  // opening angle repulsionTheta, 0.9 by default) and a pull toward the
  // centre of initRegion of centerPull times the distance. Stored as given;
  // the step takes NaN and values below 0 as 0 and caps large ones (see
  // ManyBody).
  float nodeRepulsion() const { return layout_.nodeRepulsion(); }
  void setNodeRepulsion(float repulsion) { layout_.setNodeRepulsion(repulsion); }
  float repulsionTheta() const { return layout_.repulsionTheta(); }
  void setRepulsionTheta(float theta) { layout_.setRepulsionTheta(theta); }
  float centerPull() const { return layout_.centerPull(); }
  void setCenterPull(float pull) { layout_.setCenterPull(pull); }
  // How many parts setTime's layout steps are cut into, to run on the
  // process's worker threads: 0 (the default) chooses by the graph's size,
  // 1 keeps them on the calling thread. The positions are the same bits
  // whatever it is.
  unsigned layoutParts() const { return layout_.walkParts(); }
  void setLayoutParts(unsigned parts) { layout_.setWalkParts(parts); }

  // maxTime - minTime truncated toward zero; 0 when it does not fit 32 bits.
  int32_t timespan() const;
  int32_t edgeCount() const;
  int32_t nodeCount() const;

 private:
  void installPrepared(ParsedRecords records, PreparedEdges prepared);
  // A load that gave no data set: the reason as loadError(), loadReport()
  // and loadOutcome() give it.
  void refuseLoad(LoadOutcome::Kind kind, std::string reason);
  // update() past the dump: the time range, the nodes and the history from
  // the store's summary; with `nodesMade`, nodes_ holds as many fresh nodes
  // as the summary counts, to be placed.
  void derive(const EdgeSummary& summary, bool nodesMade);
  void placeNewNodes(size_t count);
  void placeNodes(std::vector<Node>& nodes);
  // Which nodes take part in the layout's forces between all nodes: null
  // for all of them.
  const std::vector<uint8_t>* manyBodyShown();

  EdgeStore data_;
  std::vector<Node> nodes_;
  NameTable loadedNames_;  // the names of the last load, until mapped
  NodeTable nodeTable_;
  bool timesAreNumbers_ = false;
  std::map<int32_t, std::string> uniqueNames_;
  bool namesMapped_ = true;  // uniqueNames_ holds the names, not loadedNames_
  double time_ = 0.0;
  double minTime_ = 0.0;
  double maxTime_ = 0.0;
  std::optional<std::string> path_;
  std::string loadError_;
  ReadOptions readOptions_;
  FormatReport loadReport_;
  LoadOutcome loadOutcome_;
  size_t readLimit_;
  RandomSeeder* seeder_;
  void moveWindow(bool forward);
  void placeAppearing(EdgeRange from, EdgeRange to);

  LayoutStep layout_;
  std::vector<uint8_t> shownMask_;  // manyBodyShown()'s
  ActiveWindow window_;  // what the last rebuild of the lists found
  double windowLength_ = 0.0;
  SlidingWindow sliding_;  // the lists of a window longer than a stamp
  EdgeRange active_;
  NodeLife nodeLife_;
  NewNodePlacement placeNew_ = NewNodePlacement::kKeep;
  std::vector<NodeLife::Appearance> appearing_;
  Rect initRegion_{{0.0f, 0.0f}, {1.0f, 1.0f}};
};

// The shared layout repulsion counter's value (RepelCounter::shared()),
// which every model made without a counter of its own advances.
int32_t layoutRepelCounter();
