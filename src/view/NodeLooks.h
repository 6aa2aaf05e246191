#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/NodeActivity.h"
#include "view/Appearance.h"

class DynamicNetwork;
struct NetworkPaintSettings;

// What each node looks like in one frame under the size and colour rules
// of the paint settings, worked out once for the drawing, the labels and
// the legend alike.
struct NodeLooks {
  NodeActivity activity;  // counted when a rule or the labels need it
  // Per node id, when the colour rule is not fixed: red, green, blue and
  // alpha bytes as glColorPointer reads them.
  std::vector<uint8_t> rgba;
  // Per node id, when the size rule is not fixed: the diameter in pixels.
  std::vector<float> diameter;

  // For the legend of the group rule: the groups that have nodes, largest
  // first (ties: the smaller number first), with the colour each is drawn
  // in, and how many nodes have no group.
  struct Group {
    int32_t number = -1;
    size_t nodes = 0;
    Rgba color;
  };
  std::vector<Group> groups;
  size_t ungrouped = 0;
  // For the legend of the recency rule: the age, in seconds, at which the
  // ramp reaches its old end; 0 for the latest stamp's window, whose active
  // nodes are all "now".
  double recencySpan = 0.0;
};

// Whether the settings size or colour nodes by a rule (not both fixed).
bool stylesNodes(const NetworkPaintSettings& settings);

// Fills `looks` for the model at its time (its vectors are reused). Under
// the recency rule a node's colour is the ramp at its age (the time since
// its latest active edge) over the window's length (over the data set's
// span for a window of the whole past; the new end for every active node
// with the window of the latest stamp); a
// node without an active edge that had an edge before takes the ramp's old
// end and one never seen yet the point colour. Under the group rule groups
// are coloured in order of their size, so the largest ten differ; nodes
// without a group are grey.
void computeNodeLooks(const DynamicNetwork& model, const NetworkPaintSettings& settings,
                      NodeLooks& looks);

// The looks of the model's nodes for one frame with these settings, worked
// out once for the drawing and for what is drawn over it (paintNetwork and
// paintOverlay take them): none when the frame needs none (both rules
// fixed and no labels) or without a model. Valid until the next call on
// the same thread.
const NodeLooks* frameNodeLooks(const DynamicNetwork* model, const NetworkPaintSettings& settings);

// The nodes the model shows, as a mask by id for busiestNodes and
// boundsFittingNodes: empty when it shows every node. Valid until the next
// call on the same thread.
std::span<const uint8_t> shownNodeMask(const DynamicNetwork& model);
