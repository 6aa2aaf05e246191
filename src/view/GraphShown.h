#pragma once

#include <string>

#include "model/GraphExport.h"
#include "view/NetworkPainter.h"

class DynamicNetwork;

// The graph a frame shows, for export (model/GraphExport.h): the nodes the
// model shows, with their names, the node table's labels and groups, their
// positions and the size and colour they are drawn with under `paint`, and
// the active edges between shown nodes merged per ordered pair, weighted by
// their records. `timeText` is the time as the clock shows it.
GraphSnapshot graphShown(const DynamicNetwork& model, const NetworkPaintSettings& paint,
                         std::string timeText);
