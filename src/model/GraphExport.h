#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/EdgeStore.h"

// The graph shown at one time, written for the tools analysts continue in
// (Gephi, networkx, igraph): the nodes shown with their attributes, and the
// active edges merged per ordered pair with the number of records as weight.

struct ExportNode {
  int32_t id = 0;
  std::string name;
  std::string label;  // empty: the name
  std::string group;  // empty: none
  float x = 0.0f, y = 0.0f;
  float size = 1.0f;  // the diameter drawn, in pixels
  float red = 1.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;  // 0 to 1
};

struct ExportEdge {
  int32_t source = 0;
  int32_t target = 0;
  int64_t weight = 0;  // records between the two at this time
};

struct GraphSnapshot {
  double time = 0.0;         // seconds since 1970
  std::string timeText;      // the time as the clock shows it
  std::vector<ExportNode> nodes;
  std::vector<ExportEdge> edges;
};

enum class GraphFormat { Gexf, GraphML };

// The format an output path asks for by its extension (.gexf, .graphml,
// any case); none for anything else.
std::optional<GraphFormat> graphFormatForPath(const std::string& path);

// The active edges merged per ordered pair (source, target), in the order
// each pair first appears, each with the number of its records. Edges with
// an end that `shown` leaves out (ids at or past its size, or marked 0) are
// not taken; an empty `shown` takes every edge.
std::vector<ExportEdge> mergeEdges(EdgeSpan active,
                                   std::span<const uint8_t> shown = {});

// The snapshot as XML text.
std::string graphText(const GraphSnapshot& graph, GraphFormat format);

// Writes the snapshot to `path` in `format`: into a temporary beside it,
// renamed over `path` once complete, so a failed write leaves nothing half
// written under its name. False with `error` set when it cannot.
bool writeGraph(const GraphSnapshot& graph, GraphFormat format, const std::string& path,
                std::string& error);

// Text made safe for an XML document: invalid UTF-8 bytes and the control
// characters XML 1.0 forbids become U+FFFD; tab, line feed and carriage
// return stay.
std::string xmlSafeText(std::string_view text);
