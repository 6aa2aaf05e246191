#pragma once

#include <array>
#include <cstdint>

#include "model/NodeLife.h"

class DynamicNetwork;

// Looks: several settings chosen together.
//
// - classic: the program's defaults (the latest stamp's edges, the clock of
//   stamps, no fading, every node, new nodes kept where they are, the dark
//   line colour).
// - activity: for watching who talks to whom in a log whose stamps rarely
//   repeat: a window of about a fiftieth of the data's span, rounded to a
//   natural length (naturalDuration), the whole span in a minute of
//   playback, fading lines, nodes from their first edge on, placed beside
//   their first partner, a light line colour at half alpha that shows on
//   the black view, nodes that repel each other with a pull to the
//   centre, so that groups stand apart and stay in view, nodes sized by
//   their active edges and coloured by how recent their last edge is, the
//   ten busiest named, and a camera that follows the shown nodes. The window and the
//   pace follow the data, so a look is worked out again for every data set.
enum class Look { kClassic, kActivity };

struct LookValues {
  double window = 0.0;  // seconds (0: the latest stamp)
  double speed = 0.0;   // data seconds a second of playback (0: the clock of stamps)
  bool fade = false;
  NodeLifeRule showNodes = NodeLifeRule::kAll;
  NewNodePlacement placeNew = NewNodePlacement::kKeep;
  std::array<float, 4> lineColor{0.1f, 0.1f, 0.1f, 0.2f};  // red, green, blue, alpha
  float nodeRepulsion = 0.0f;
  float centerPull = 0.0f;
  // How the view draws the nodes (its node rules, as plain switches here).
  bool nodeSizeByActivity = false;
  bool nodeColorByRecency = false;
  int32_t labels = 0;  // the busiest nodes named
  bool follow = false;  // the camera keeps the shown nodes in frame
};

// The values of `look` for data from minTime to maxTime. A span of 0 or
// less (one stamp, no data) gives activity a window of a day and the clock
// of stamps.
LookValues lookValuesFor(Look look, double minTime, double maxTime);

// The values of `look` for the data of `network` (none: no data), with the
// model's own settings among them (window, node life, placing of new nodes,
// repulsion, centre pull) set on it; the rest are the view's to apply.
LookValues applyLook(Look look, DynamicNetwork* network);

// The length of the ladder 1m, 5m, 15m, 30m, 1h, 3h, 6h, 12h, 1d, 2d, 3d, 1w,
// 2w, 30d, 90d, 365d nearest to `seconds` (by ratio).
double naturalDuration(double seconds);
