/*
 * Turns a graph snapshot into a GEXF or GraphML document and stores it on disk in one replacing
 * step. A caller can pick the format from the path's extension and fold raw records into weighted
 * edges for the snapshot first. Writing then builds a pugixml tree with the builder for that
 * format, serialises it to a string in memory, and only then touches the file system. Names,
 * labels and groups pass through the UTF-8 filter on their way into the tree, and coordinates and
 * sizes through one number formatter. The functions keep no state between calls.
 */
#include "model/GraphExport.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Only the text is lowered, so the suffix must be given in lower case: "A.GEXF" matches ".gexf",
// but no text could match ".GEXF".
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = text[text.size() - suffix.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

// Numbers written so that they read back as the same float.
std::string number(double value) {
  // NaN and infinity would print as words such as "nan", which a reader expecting a number may
  // reject.
  if (!std::isfinite(value)) return "0";
  char text[32];
  // Nine significant digits tell any two floats apart: 0.1f becomes 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Colour components as whole numbers from 0 to 255.
int channel(float value) {
  // The finite test comes first because clamping leaves NaN as it is, and rounding NaN gives no
  // defined integer. Infinity therefore becomes 0 too, not 255. An ordinary 0.5 gives 127.5, which
  // rounds to 128.
  const float clamped = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
  return static_cast<int>(std::lround(clamped * 255.0f));
}

std::string hexColor(const ExportNode& node) {
  // Eight bytes hold exactly "#", six digits and the terminator. This relies on channel() staying
  // within 0 to 255, so that no component needs a third digit: 1, 0.5, 0 gives #ff8000.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(node.red), channel(node.green),
                channel(node.blue));
  return text;
}

// The result refers into the node, so it must not outlive it.
const std::string& labelOf(const ExportNode& node) {
  return node.label.empty() ? node.name : node.label;
}

// The attribute takes its own copy of the characters, so the filtered temporary may end with this
// statement.
void setText(pugi::xml_attribute attribute, std::string_view text) {
  attribute.set_value(xmlSafeText(text).c_str());
}

pugi::xml_document gexf(const GraphSnapshot& graph) {
  pugi::xml_document doc;
  auto root = doc.append_child("gexf");
  root.append_attribute("xmlns") = "http://gexf.net/1.3";
  root.append_attribute("xmlns:viz") = "http://gexf.net/1.3/viz";
  root.append_attribute("version") = "1.3";
  auto meta = root.append_child("meta");
  meta.append_child("creator").text() = "dynnet";
  setText(meta.append_child("description").append_attribute("time"), graph.timeText);
  auto g = root.append_child("graph");
  g.append_attribute("defaultedgetype") = "directed";
  g.append_attribute("mode") = "static";
  auto attributes = g.append_child("attributes");
  attributes.append_attribute("class") = "node";
  const char* const kNodeAttributes[] = {"name", "group"};
  // The position in the array becomes the declared id. The attvalue entries below refer to it by
  // number, 0 for the name and 1 for the group, so reordering the array means changing those too.
  for (int i = 0; i < 2; ++i) {
    auto attribute = attributes.append_child("attribute");
    attribute.append_attribute("id") = i;
    attribute.append_attribute("title") = kNodeAttributes[i];
    attribute.append_attribute("type") = "string";
  }
  auto nodes = g.append_child("nodes");
  for (const ExportNode& node : graph.nodes) {
    auto n = nodes.append_child("node");
    n.append_attribute("id") = node.id;
    setText(n.append_attribute("label"), labelOf(node));
    auto values = n.append_child("attvalues");
    auto name = values.append_child("attvalue");
    name.append_attribute("for") = 0;
    setText(name.append_attribute("value"), node.name);
    // A node without a group gets no entry at all, which keeps it distinct from a group with an
    // empty name.
    if (!node.group.empty()) {
      auto group = values.append_child("attvalue");
      group.append_attribute("for") = 1;
      setText(group.append_attribute("value"), node.group);
    }
    auto color = n.append_child("viz:color");
    color.append_attribute("r") = channel(node.red);
    color.append_attribute("g") = channel(node.green);
    color.append_attribute("b") = channel(node.blue);
    // Alpha stays a fraction from 0 to 1, unlike the three colour components, which are whole
    // numbers up to 255.
    color.append_attribute("a") = number(std::clamp(node.alpha, 0.0f, 1.0f)).c_str();
    auto position = n.append_child("viz:position");
    position.append_attribute("x") = number(node.x).c_str();
    position.append_attribute("y") = number(node.y).c_str();
    position.append_attribute("z") = "0";
    n.append_child("viz:size").append_attribute("value") = number(node.size).c_str();
  }
  auto edges = g.append_child("edges");
  int64_t id = 0;
  for (const ExportEdge& edge : graph.edges) {
    auto e = edges.append_child("edge");
    e.append_attribute("id") = static_cast<long long>(id++);
    e.append_attribute("source") = edge.source;
    e.append_attribute("target") = edge.target;
    e.append_attribute("weight") = static_cast<long long>(edge.weight);
  }
  return doc;
}

// GraphML ids are names, not numbers: "n" and the node's id.
std::string graphmlId(int32_t id) {
  std::string text = std::to_string(id);
  text.insert(text.begin(), 'n');
  return text;
}

pugi::xml_document graphml(const GraphSnapshot& graph) {
  pugi::xml_document doc;
  auto root = doc.append_child("graphml");
  root.append_attribute("xmlns") = "http://graphml.graphdrawing.org/xmlns";
  struct Key {
    const char* id;
    const char* domain;
    const char* type;
  };
  // Each id serves as the attribute's name as well, and the data elements below refer to it by the
  // same string. A new data element needs a row here, with a type that fits the text written.
  const Key kKeys[] = {{"name", "node", "string"},  {"label", "node", "string"},
                       {"group", "node", "string"}, {"x", "node", "double"},
                       {"y", "node", "double"},     {"size", "node", "double"},
                       {"color", "node", "string"}, {"weight", "edge", "long"}};
  for (const Key& key : kKeys) {
    auto k = root.append_child("key");
    k.append_attribute("id") = key.id;
    k.append_attribute("for") = key.domain;
    k.append_attribute("attr.name") = key.id;
    k.append_attribute("attr.type") = key.type;
  }
  auto g = root.append_child("graph");
  g.append_attribute("id") = "G";
  g.append_attribute("edgedefault") = "directed";
  auto data = [](pugi::xml_node parent, const char* key, std::string_view value) {
    auto d = parent.append_child("data");
    d.append_attribute("key") = key;
    d.text() = xmlSafeText(value).c_str();
  };
  for (const ExportNode& node : graph.nodes) {
    auto n = g.append_child("node");
    n.append_attribute("id") = graphmlId(node.id).c_str();
    data(n, "name", node.name);
    data(n, "label", labelOf(node));
    if (!node.group.empty()) data(n, "group", node.group);
    data(n, "x", number(node.x));
    data(n, "y", number(node.y));
    data(n, "size", number(node.size));
    data(n, "color", hexColor(node));
  }
  for (const ExportEdge& edge : graph.edges) {
    auto e = g.append_child("edge");
    e.append_attribute("source") = graphmlId(edge.source).c_str();
    e.append_attribute("target") = graphmlId(edge.target).c_str();
    data(e, "weight", std::to_string(edge.weight));
  }
  return doc;
}

}  // namespace

std::optional<GraphFormat> graphFormatForPath(const std::string& path) {
  if (endsWithNoCase(path, ".gexf")) return GraphFormat::Gexf;
  if (endsWithNoCase(path, ".graphml")) return GraphFormat::GraphML;
  return std::nullopt;
}

// One pass over the records: a hash map leads from a pair to its place in the result, and the
// result itself keeps the order of first appearance. Records (1,2), (3,4), (1,2) give 1 to 2 with
// weight 2, then 3 to 4 with weight 1.
std::vector<ExportEdge> mergeEdges(EdgeSpan active,
                                   std::span<const uint8_t> shown) {
  auto taken = [&shown](int32_t id) {
    // Negative ids go first, even when everything is shown, since the casts below would turn them
    // into huge indexes.
    if (id < 0) return false;
    if (shown.empty()) return true;
    return static_cast<size_t>(id) < shown.size() && shown[static_cast<size_t>(id)] != 0;
  };
  std::vector<ExportEdge> merged;
  std::unordered_map<uint64_t, size_t> indexOfPair;
  for (const RecordEdge& edge : active) {
    if (!taken(edge.source) || !taken(edge.target)) continue;
    // Source in the high half, target in the low half: (1,2) gives 0x0000000100000002 and (2,1)
    // another key, so direction keeps pairs apart.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(edge.source)) << 32) |
                         static_cast<uint32_t>(edge.target);
    // The size before the push is the index a new pair will have. An index stays right when the
    // vector grows, where a pointer to the element would not.
    const auto [at, fresh] = indexOfPair.try_emplace(key, merged.size());
    if (fresh) merged.push_back({edge.source, edge.target, 0});
    ++merged[at->second].weight;
  }
  return merged;
}

std::string graphText(const GraphSnapshot& graph, GraphFormat format) {
  const pugi::xml_document doc = format == GraphFormat::Gexf ? gexf(graph) : graphml(graph);
  std::ostringstream out;
  // pugixml's own declaration is turned off because the line below puts one in front that names
  // the encoding.
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out.str();
}

bool writeGraph(const GraphSnapshot& graph, GraphFormat format, const std::string& path,
                std::string& error) {
  const std::string text = graphText(graph, format);
  // The temporary is a hidden file in the same directory, so that the
  // rename cannot cross file systems.
  const size_t slash = path.find_last_of('/');
  // "out/a.gexf" leads to "out/.a.gexf.XXXXXX", and a bare "a.gexf" to "./.a.gexf.XXXXXX".
  std::string temporary = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  temporary += '.';
  temporary.append(path, slash == std::string::npos ? 0 : slash + 1, std::string::npos);
  temporary += ".XXXXXX";
  // mkstemp overwrites the six X in place, so from here on the string holds the real name that the
  // unlinks and the rename need.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from what was taken; an
    // interrupted call is simply tried again.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is formed before the clean-up, whose calls could change errno.
      error = "Cannot write " + path + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp makes the file 0600; an export is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // The order matters: the data is flushed before the rename gives it the final name, and the
  // chain stops at the first failure, so a file that failed to flush or close never replaces the
  // one at the path.
  if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Works byte by byte on ASCII and sequence by sequence on the rest. The result can be longer than
// the input, as one bad byte becomes three, so the reserve is only a first guess.
std::string xmlSafeText(std::string_view text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string safe;
  safe.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
        safe += kReplacement;
      } else if (byte == 0x7f) {
        // XML 1.0 permits DEL but discourages it; here it is replaced as well.
        safe += kReplacement;
      } else {
        safe += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, then continuation
    // bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
    size_t length = 0;
    uint32_t code = 0;
    // Any other lead byte leaves the length at 0 and so counts as invalid: stray continuation
    // bytes, C0 and C1, and F5 upwards.
    if (byte >= 0xC2 && byte <= 0xDF) { length = 2; code = byte & 0x1Fu; }
    else if (byte >= 0xE0 && byte <= 0xEF) { length = 3; code = byte & 0x0Fu; }
    else if (byte >= 0xF0 && byte <= 0xF4) { length = 4; code = byte & 0x07u; }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0u) == 0x80u;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    if (valid) {
      // Two-byte forms need no overlong test, since C2 80 already gives 0x80. E0 80 80 falls to
      // the first test and ED A0 80, which gives 0xD800, to the surrogate test. FFFE and FFFF are
      // valid UTF-8 but not XML characters.
      valid = !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
              !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF && code != 0xFFFE &&
              code != 0xFFFF;
    }
    if (valid) {
      safe.append(text.substr(i, length));
      i += length;
    } else {
      safe += kReplacement;
      // Only the lead byte is given up, so what follows is judged afresh: E2 41 becomes one
      // replacement and an "A", and a cut-off E2 82 becomes two replacements.
      ++i;
    }
  }
  return safe;
}
