/*
 * Tests the way from active edges to a graph file: merging repeated edges into weights, making
 * text fit for XML, choosing the format by extension, and writing the file. The first three are
 * checked on tables of plain values. The writer is checked on real files in a directory that the
 * fixture makes for each test, and what it wrote is read back by networkx in a separate process.
 * Counting the entries of that directory shows whether a write, failed or not, left anything
 * behind.
 */
#include "model/GraphExport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct MergeCase {
  const char* what;
  std::vector<RecordEdge> active;
  // One flag for each node id. Empty means that all nodes are shown; an id past the end of a list
  // that isn't empty counts as not shown.
  std::vector<uint8_t> shown;
  std::vector<std::array<int64_t, 3>> expected;  // source, target, weight
};

// In the third case only the edges from 0 to 1 at times 1 and 4 survive, with weight 2: node 2 is
// flagged off, and node 7 lies past the three flags. The order expected is that of each pair's
// first edge, not of the ids.
TEST(GraphExport, MergesActiveEdgesPerOrderedPairInOrderOfFirstAppearance) {
  const MergeCase cases[] = {
      {"nothing active", {}, {}, {}},
      {"repeats merge, directions stay apart",
       {{1, 0, 1}, {2, 1, 0}, {3, 0, 1}, {3, 2, 0}, {4, 0, 1}},
       {},
       {{0, 1, 3}, {1, 0, 1}, {2, 0, 1}}},
      {"edges with an end not shown stay out",
       {{1, 0, 1}, {2, 1, 2}, {3, 2, 0}, {4, 0, 1}, {5, 0, 7}},
       {1, 1, 0},
       {{0, 1, 2}}},
      {"a loop is a pair of its own", {{1, 3, 3}, {2, 3, 3}}, {}, {{3, 3, 2}}},
  };
  for (const MergeCase& c : cases) {
    const EdgeStore active(c.active);
    const std::vector<ExportEdge> merged = mergeEdges(active.edges(), c.shown);
    // An ASSERT, since the loop reads the expected list by the same index.
    ASSERT_EQ(merged.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(merged[i].source, c.expected[i][0]) << c.what << ", edge " << i;
      EXPECT_EQ(merged[i].target, c.expected[i][1]) << c.what << ", edge " << i;
      EXPECT_EQ(merged[i].weight, c.expected[i][2]) << c.what << ", edge " << i;
    }
  }
}

// Each byte that is not part of valid UTF-8 becomes a U+FFFD of its own (EF BF BD): the two bytes
// of a character cut short give two marks, and an encoded surrogate gives three. Control
// characters such as NUL and bell give one as well, while tab and line feed stay.
TEST(GraphExport, TextIsMadeSafeForXml) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"tab\tand\nline", "tab\tand\nline"},
      {std::string("nul\0bell\a", 9), "nul\xEF\xBF\xBD" "bell\xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin1 \xE9!", "latin1 \xEF\xBF\xBD!"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [text, safe] : cases) EXPECT_EQ(xmlSafeText(text), safe) << text;
}

// The case of the extension does not matter. A bare "gexf" has no dot and so no extension, and
// gives no format.
TEST(GraphExport, FormatComesFromTheExtension) {
  EXPECT_EQ(graphFormatForPath("a/b.gexf"), GraphFormat::Gexf);
  EXPECT_EQ(graphFormatForPath("B.GraphML"), GraphFormat::GraphML);
  EXPECT_EQ(graphFormatForPath("b.xml"), std::nullopt);
  EXPECT_EQ(graphFormatForPath("gexf"), std::nullopt);
}

// Gives each test an empty directory of its own, named after the test so that tests run side by
// side don't meet.
class GraphFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("dynnet-graph-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left this directory full, and two of the tests count its
    // entries.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
  fs::path directory_;
};

// A graph of values that are hard to write: quotes and markup in a name, a control character,
// empty labels and groups, very small and very large coordinates, and a loop at node 2.
GraphSnapshot tricky() {
  GraphSnapshot graph;
  graph.time = 1086876000.0;
  graph.timeText = "2004-06-10 14:00:00";
  graph.nodes = {{0, "alice", "", "sales", 0.25f, 0.5f, 4.0f, 1, 0, 0, 1},
                 {1, "\"Smith\" <&> J.", "J. Smith", "", -1.5f, 2.0f, 8.0f, 0, 1, 0, 0.5f},
                 {2, std::string("ctl\x01name", 8), "", "r&d", 1e-3f, 3e5f, 2.0f, 0, 0, 1, 1}};
  graph.edges = {{0, 1, 3}, {1, 0, 1}, {2, 2, 2}};
  return graph;
}

// What networkx reads back from the file, one line a node and an edge.
std::string readWithNetworkx(const fs::path& file) {
  // The error output is joined to the normal output, so if the script fails its message turns up
  // in the comparison that then fails.
  const std::string command =
      std::string(DYNNET_SYSTEM_PYTHON " ") + DYNNET_READ_GRAPH_SCRIPT + " '" + file.string() + "' 2>&1";
  // The deleter is pclose, which also waits for the process to end; fclose would not.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

TEST_F(GraphFiles, NetworkxReadsBothFormatsBack) {
  // An empty label falls back to the name, so alice stands there twice, and an empty group reads
  // as "-". The control character comes back as U+FFFD, while the quotes and "<&>" survive the
  // escaping unchanged.
  const std::string nodes =
      "node 0 alice alice sales 0.250 0.500\n"
      "node 1 \"Smith\" <&> J. J. Smith - -1.500 2.000\n"
      "node 2 ctl\xEF\xBF\xBDname ctl\xEF\xBF\xBDname r&d 0.001 300000.000\n";
  const std::string edges = "edge 0 1 3\nedge 1 0 1\nedge 2 2 2\n";
  for (const char* name : {"shown.gexf", "shown.graphml"}) {
    const fs::path file = directory_ / name;
    std::string error;
    ASSERT_TRUE(writeGraph(tricky(), *graphFormatForPath(file), file, error)) << error;
    EXPECT_EQ(readWithNetworkx(file), nodes + edges) << name;
  }
}

TEST_F(GraphFiles, AFailedWriteLeavesNothingUnderItsName) {
  // A place no one can write to, root included: "below" a regular file.
  const fs::path plain = directory_ / "plain";
  std::ofstream(plain) << "x";
  // Two ways to fail: a parent that is a regular file, and parent directories that don't exist,
  // which the writer must not make.
  for (const fs::path& file : {plain / "out.gexf", directory_ / "no" / "such" / "x.graphml"}) {
    std::string error;
    EXPECT_FALSE(writeGraph(tricky(), *graphFormatForPath(file), file, error)) << file;
    // rfind with position 0 tests for a beginning: the error must start with the full path, and
    // the reason follows.
    EXPECT_EQ(error.rfind("Cannot write " + file.string() + ": ", 0), 0u) << error;
  }
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory_)) ++entries;
  // Only "plain" may remain: no half-written file, no temporary and no new directory "no".
  EXPECT_EQ(entries, 1u);
}

TEST_F(GraphFiles, AWriteReplacesAnOldFileAndLeavesNoTemporary) {
  const fs::path file = directory_ / "g.graphml";
  std::ofstream(file) << "old";
  std::string error;
  ASSERT_TRUE(writeGraph(tricky(), GraphFormat::GraphML, file, error)) << error;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory_)) ++entries;
  EXPECT_EQ(entries, 1u);
  std::ifstream in(file);
  std::string first;
  // One entry alone could still be the old file; its first line shows that "old" is gone.
  std::getline(in, first);
  EXPECT_EQ(first, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

}  // namespace
