/*
 * Copies what a frame shows of the model into a GraphSnapshot. One pass over the nodes keeps the
 * shown ones, settles each one's size and colour and marks it in `shown`; the active edges are
 * merged against those marks, so the node pass has to come first.
 */
#include "view/GraphShown.h"

#include <span>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/NodeLooks.h"

GraphSnapshot graphShown(const DynamicNetwork& model, const NetworkPaintSettings& paint,
                         std::string timeText) {
  GraphSnapshot graph;
  graph.time = model.time();
  graph.timeText = std::move(timeText);
  const std::vector<Node>& nodes = model.nodes();
  const NodeTable& table = model.nodeTable();
  // Indexed by node id, not by place in graph.nodes, which skips hidden nodes.
  std::vector<uint8_t> shown(nodes.size(), 0);
  float red = 1.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
  if (paint.pointColor.isValid()) paint.pointColor.toRgb().getRgbF(&red, &green, &blue, &alpha);
  // Size and colour as the frame draws them under the rules in force.
  NodeLooks looks;
  if (stylesNodes(paint)) computeNodeLooks(model, paint, looks);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int32_t id = static_cast<int32_t>(i);
    if (!model.nodeShown(id)) continue;
    shown[i] = 1;
    ExportNode node;
    node.id = id;
    node.name = std::string(model.nameOf(id));
    node.label = std::string(table.labelOf(id));
    node.group = std::string(table.groupNameOf(id));
    node.x = nodes[i].x;
    node.y = nodes[i].y;
    // Size and colour fall back separately, each when its own array does not reach this node.
    node.size = i < looks.diameter.size() ? looks.diameter[i] : static_cast<float>(paint.pointSize);
    // Four bytes per node: node 2 reads bytes 8 to 11, so the array must hold at least 12.
    if (4 * i + 3 < looks.rgba.size()) {
      const uint8_t* rgba = &looks.rgba[4 * i];
      node.red = static_cast<float>(rgba[0]) / 255.0f;
      node.green = static_cast<float>(rgba[1]) / 255.0f;
      node.blue = static_cast<float>(rgba[2]) / 255.0f;
      node.alpha = static_cast<float>(rgba[3]) / 255.0f;
    } else {
      node.red = red;
      node.green = green;
      node.blue = blue;
      node.alpha = alpha;
    }
    graph.nodes.push_back(std::move(node));
  }
  const EdgeRange range = model.activeEdgeRange();
  const EdgeSpan active = model.data().edges().subspan(range.first, range.size());
  graph.edges = mergeEdges(active, shown);
  return graph;
}
