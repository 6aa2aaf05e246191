#include "model/DynamicNetwork.h"

#include "model/Dump.h"
#include "platform/FileText.h"
#include "platform/SystemLog.h"

DynamicNetwork::DynamicNetwork() : DynamicNetwork(RepelCounter::shared()) {}

DynamicNetwork::DynamicNetwork(RepelCounter& repelCounter, RandomSeeder& seeder, WorkerPool& pool)
    : readLimit_(defaultFileReadLimit()), seeder_(&seeder), layout_(repelCounter, pool) {
  systemLog("Init network!");
  systemLog("Init regions!");
}

int32_t layoutRepelCounter() { return RepelCounter::shared().value(); }

void DynamicNetwork::setPath(const std::string& path) {
  LoadControl control;
  installLoaded(path, readDataSet(path, readLimit_, control, readOptions_));
}

const LoadOutcome* DynamicNetwork::installLoaded(const std::string& path, LoadedDataSet loaded) {
  if (loaded.cancelled) return nullptr;
  LoadControl notCancelled;
  prepareInstall(loaded, notCancelled);  // when it was not prepared where it was read
  path_ = path;
  seeder_->seed();  // every load places the nodes differently
  uniqueNames_.clear();
  loadedNames_.clear();
  namesMapped_ = true;
  loadOutcome_ = LoadOutcome();
  loadOutcome_.path = path;
  if (!loaded.readError.empty()) {
    refuseLoad(LoadOutcome::Kind::CannotOpen, std::move(loaded.readError));
  } else {
    installPrepared(std::move(loaded.records), std::move(loaded.prepared));
  }
  return &loadOutcome_;
}

void DynamicNetwork::refuseLoad(LoadOutcome::Kind kind, std::string reason) {
  loadError_ = reason;
  loadReport_ = FormatReport();
  loadReport_.reason = reason;
  loadOutcome_.kind = kind;
  loadOutcome_.reason = std::move(reason);
}

void DynamicNetwork::install(ParsedRecords records) {
  LoadedDataSet loaded;
  loaded.records = std::move(records);
  LoadControl notCancelled;
  prepareInstall(loaded, notCancelled);
  loadOutcome_ = LoadOutcome();
  loadOutcome_.path = path_.value_or(std::string());
  installPrepared(std::move(loaded.records), std::move(loaded.prepared));
}

void DynamicNetwork::installPrepared(ParsedRecords records, PreparedEdges prepared) {
  // The store, its summary and the dump were made where the data set was
  // read: what is left is what draws on this thread's random numbers (the
  // node placement) or reads the nodes.
  if (prepared.tooLarge) {
    refuseLoad(LoadOutcome::Kind::CannotRead, "too large to read into memory");
    return;
  }
  loadReport_ = std::move(records.report);
  data_.swap(prepared.store);
  uniqueNames_.clear();
  loadedNames_ = std::move(records.names);
  nodeTable_ = std::move(records.nodeTable);
  namesMapped_ = false;
  timesAreNumbers_ = records.numericTimes;
  loadError_.clear();
  nodes_.swap(prepared.nodes);  // the nodes replaced go with `prepared`
  derive(prepared.summary, true);
  setTime(minTime_);
  loadOutcome_.report = loadReport_;
  loadOutcome_.names = nameCount();
  if (data_.empty()) {
    loadOutcome_.kind = LoadOutcome::Kind::NothingRead;
    loadOutcome_.reason = loadReport_.reason;
  }
}

std::map<int32_t, std::string>& DynamicNetwork::uniqueNames() {
  if (!namesMapped_) {
    for (size_t id = 0; id < loadedNames_.size(); ++id) {
      const int32_t key = static_cast<int32_t>(id);
      uniqueNames_.emplace_hint(uniqueNames_.end(), key, std::string(loadedNames_.name(key)));
    }
    loadedNames_.clear();
    namesMapped_ = true;
  }
  return uniqueNames_;
}

std::string_view DynamicNetwork::nameOf(int32_t id) const {
  if (!namesMapped_) {
    if (id < 0 || static_cast<size_t>(id) >= loadedNames_.size()) return {};
    return loadedNames_.name(id);
  }
  const auto found = uniqueNames_.find(id);
  return found == uniqueNames_.end() ? std::string_view() : std::string_view(found->second);
}

void DynamicNetwork::update() {
  dumpToStandardError(data_);
  derive(summarizeEdges(data_), false);
}

void DynamicNetwork::derive(const EdgeSummary& summary, bool nodesMade) {
  minTime_ = summary.minTime;
  maxTime_ = summary.maxTime;
  if (nodesMade) {
    placeNodes(nodes_);
  } else {
    placeNewNodes(summary.distinctIds);
  }
  layout_.restartHistory(nodes_);
  time_ = minTime_;
  // A new store: the window and the node rule start afresh from it.
  sliding_.forget();
  nodeLife_.forget();
  active_ = EdgeRange{};
}

void DynamicNetwork::placeNewNodes(size_t count) {
  nodes_.clear();
  nodes_.reserve(count);
  const Rect region = initRegion_;
  for (size_t i = 0; i < count; ++i) {
    // y draws first, then x.
    const float y = region.origin.y + region.size.height * randomFraction();
    const float x = region.origin.x + region.size.width * randomFraction();
    nodes_.emplace_back(x, y);
  }
}

void DynamicNetwork::placeNodes(std::vector<Node>& nodes) {
  // As placeNewNodes, into nodes made already: the same draws in the same
  // order, y first, then x.
  const Rect region = initRegion_;
  for (Node& node : nodes) {
    node.y = region.origin.y + region.size.height * randomFraction();
    node.x = region.origin.x + region.size.width * randomFraction();
  }
}

void DynamicNetwork::addEdgeFrom(int32_t source, int32_t target, double time) {
  // Edges added by hand go after every edge of an equal time, as a load's.
  data_.add(time, source, target);
  sliding_.forget();
  nodeLife_.forget();
}

void DynamicNetwork::setTime(double t) {
  // Forward in time: the layout steps of the walk run on the edges of the
  // time being left. Only then are the lists rebuilt for t; the steps
  // changed none, so the nodes still hold the lists the walk took.
  const bool forward = t > time_;
  if (forward) {
    layout_.beginWalk(nodes_, manyBodyShown());
    walkForward(time_, t, [&] { layout_.walkStep(0.1); });
    layout_.endWalk(nodes_);
  }
  time_ = t;
  moveWindow(forward);
}

void DynamicNetwork::moveWindow(bool forward) {
  const EdgeRange from = active_;
  if (windowLength_ > 0.0) {
    active_ = sliding_.moveTo(nodes_, data_, time_, windowLength_);
  } else {
    rebuildNeighbors(nodes_, data_, time_, window_, forward ? layout_.walkLists() : nullptr,
                     layout_.pool());
    active_ = activeRangeAt(data_, time_, 0.0);
  }
  if (nodeLife_.rule() == NodeLifeRule::kAll) return;
  nodeLife_.move(data_, nodes_.size(), from, active_);
  if (forward && placeNew_ == NewNodePlacement::kNear) placeAppearing(from, active_);
}

void DynamicNetwork::placeAppearing(EdgeRange from, EdgeRange to) {
  nodeLife_.appearing(data_, nodes_.size(), from, to, appearing_);
  const float spreadX = initRegion_.size.width * 0.02f;
  const float spreadY = initRegion_.size.height * 0.02f;
  for (const NodeLife::Appearance& appearance : appearing_) {
    if (appearance.partner < 0) continue;
    const Node& partner = nodes_[static_cast<size_t>(appearance.partner)];
    // x draws first, then y, as a scatter does.
    const float x = partner.x + (randomFraction() - 0.5f) * spreadX;
    const float y = partner.y + (randomFraction() - 0.5f) * spreadY;
    layout_.placeNode(nodes_, appearance.node, Point{x, y});
  }
}

void DynamicNetwork::setTimeWindow(double seconds) {
  const double length = seconds > 0.0 ? seconds : 0.0;
  if (length == windowLength_) return;
  windowLength_ = length;
  sliding_.forget();
  moveWindow(false);
}

void DynamicNetwork::setNodeLife(NodeLifeRule rule) {
  nodeLife_.setRule(rule, data_, nodes_.size(), active_);
}

double DynamicNetwork::nextTimeInterval() const { return nextTimeStamp(data_, time_, minTime_); }

void DynamicNetwork::advanceNodePositions(double dt) {
  layout_.advance(nodes_, dt, manyBodyShown());
}

const std::vector<uint8_t>* DynamicNetwork::manyBodyShown() {
  // Nodes not shown take no part in the forces between all nodes.
  if (nodeLife_.rule() == NodeLifeRule::kAll || !layout_.manyBodyActive()) return nullptr;
  shownMask_.resize(nodes_.size());
  for (size_t v = 0; v < nodes_.size(); ++v) {
    shownMask_[v] = nodeLife_.shown(static_cast<int32_t>(v)) ? 1 : 0;
  }
  return &shownMask_;
}

void DynamicNetwork::setInitRegion(Rect region) {
  initRegion_ = region;
  layout_.setPullCentre(Point{region.origin.x + region.size.width * 0.5f,
                              region.origin.y + region.size.height * 0.5f});
}

void DynamicNetwork::resetPositions() { layout_.scatter(nodes_, initRegion_); }

int32_t DynamicNetwork::timespan() const {
  const double span = maxTime_ - minTime_;
  // After a load that took no record the span is 0 - 1e50: nothing that a
  // 32-bit count can show, so it reads as no span at all.
  if (!(span > -2147483649.0 && span < 2147483648.0)) return 0;
  return static_cast<int32_t>(span);
}

int32_t DynamicNetwork::edgeCount() const { return static_cast<int32_t>(data_.size()); }

int32_t DynamicNetwork::nodeCount() const { return static_cast<int32_t>(nodes_.size()); }
