#pragma once

#include <QColor>

#include <cstdint>
#include <string>

#include "platform/Geometry.h"
#include "view/Appearance.h"

class DynamicNetwork;
struct FramePlan;
struct NodeLooks;

// What a frame of the network looks like, apart from the network itself.
struct NetworkPaintSettings {
  // The model rectangle that fills the whole viewport.
  Rect drawingBounds{{-0.5f, -0.5f}, {2.0f, 2.0f}};
  QColor lineColor = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.2f);
  QColor pointColor = QColor(Qt::red);
  int32_t pointSize = 4;
  // The node index drawn white; any other value (-1: none) highlights none.
  int32_t selectedNode = -1;
  // Lines fade as their edges age through a time window of a length (not
  // 0, not all): each is drawn with the line colour's alpha times
  // 1 - age / length, blended over what lies below. Off by default.
  bool fadeEdges = false;
  // How nodes are sized and coloured (view/Appearance.h): fixed (the point
  // size and colour, as always) by default. Under the activity rule a
  // node's area grows with its active edges up to maxPointSize pixels
  // across, and sized nodes are drawn round; recency colours by the time
  // since the node's last edge, group by its group in the model's node
  // table. With either rule not fixed, the nodes are drawn over the lines.
  NodeSizeRule nodeSize = NodeSizeRule::Fixed;
  int32_t maxPointSize = 24;
  NodeColorRule nodeColor = NodeColorRule::Fixed;
  // The names of this many shown nodes with the most active edges, beside
  // them (0: none), and a title at the top left (empty: none); drawn by
  // paintOverlay, with the legend that a rule not fixed brings.
  int32_t labels = 0;
  std::string title;
  // The camera follows the shown nodes: the window and a recording glide
  // the drawing bounds toward their box (view/ViewBounds.h) frame by frame.
  // Off by default.
  bool followNodes = false;
  // The story of the selected node: its active edges drawn again, bright
  // and wider, over the others, and its partners ringed. Off by default
  // (the window's view turns it on); nothing of it is worked out while no
  // node is selected.
  bool selectedStory = false;
};

// Whether a frame with these settings has more than the network to draw
// (labels, a title or a legend): then paintOverlay draws it.
bool hasOverlay(const NetworkPaintSettings& settings);

// Draws one frame from scratch into the current OpenGL context, which must
// offer the fixed-function pipeline (a compatibility profile), over the
// viewport the caller has set, from vertex arrays (a few draw calls a
// frame, whatever the size of the network): the cleared background, the nodes as points
// in index order (the selected one white), then the active edges as lines
// over them, then the selected node once more, white, on top of it all. No
// blending and no depth test, so what comes later covers what came earlier.
// Without a model only the background is drawn. Nodes the model does not
// show (its node rule) are not drawn. With fadeEdges and a window of a
// length the lines are drawn from the model's active edges in store order,
// each faded by its age, with blending. Under a size or colour rule the
// nodes take `looks` (frameNodeLooks), or when none are given, looks worked
// out here. The frame is planned first (view/FramePlan.h) and then drawn
// from the plan, as drawFramePlan does.
void paintNetwork(const DynamicNetwork* model, const NetworkPaintSettings& settings,
                  const NodeLooks* looks = nullptr);

// Draws a planned frame into the current OpenGL context, as paintNetwork
// draws it from the model: the same calls with the same values. The plan
// holds everything the frame needs, so any thread with a context current
// can draw it.
void drawFramePlan(const FramePlan& plan);

// Clears the frame and draws nothing: for a context without fixed-function
// drawing, in which the network cannot be drawn.
void paintBlankFrame();
