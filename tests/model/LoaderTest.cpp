#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "platform/FileText.h"
#include "platform/RandomSeed.h"

using dynnet_test::fixturePath;
using dynnet_test::setTimeZone;
using dynnet_test::standardErrorOf;
using dynnet_test::TempDir;
using model_test::Edges;
using model_test::edgesOf;

namespace {

using Names = std::vector<std::string>;

constexpr double k20010304_100000 = 983700000.0;  // 2001-03-04 10:00:00 UTC

Names namesOf(DynamicNetwork& network) {
  Names names;
  for (const auto& [id, name] : network.uniqueNames()) {
    EXPECT_EQ(id, static_cast<int32_t>(names.size()));
    names.push_back(name);
  }
  return names;
}

std::string load(DynamicNetwork& network, const std::string& path) {
  return standardErrorOf([&] { network.setPath(path); });
}

class Loader : public testing::Test {
 protected:
  void SetUp() override {
    setTimeZone("UTC0");
    standardErrorOf([&] { network = std::make_unique<DynamicNetwork>(counter, seeder); });
  }

  RepelCounter counter;
  RandomSeeder seeder;
  std::unique_ptr<DynamicNetwork> network;
};

// What a test compares of a model that must not have changed.
struct Snapshot {
  Edges edges;
  std::vector<float> positions;
  std::vector<std::vector<uint32_t>> lists;
  double time, minTime, maxTime;

  explicit Snapshot(const DynamicNetwork& network)
      : edges(edgesOf(network)),
        time(network.time()),
        minTime(network.minTime()),
        maxTime(network.maxTime()) {
    for (size_t i = 0; i < network.nodes().size(); ++i) {
      const Node& node = network.nodes()[i];
      positions.insert(positions.end(), {node.x, node.y, network.prevNodes()[i].x,
                                         network.prevPrevNodes()[i].y});
      lists.push_back(node.neighbors);
    }
  }
  bool operator==(const Snapshot&) const = default;
};

}  // namespace

TEST_F(Loader, ExampleGivesIdsInOrderOfAppearanceAndDumpsTheStore) {
  const std::string dump = load(*network, fixturePath("example.tsv"));

  EXPECT_EQ(dump,
            "Data:\n"
            "9.837e+08\t0\t1\n"
            "9.837e+08\t1\t2\n"
            "9.83705e+08\t0\t2\n");
  EXPECT_EQ(namesOf(*network), (Names{"alpha", "beta", "gamma"}));
  EXPECT_EQ(network->edgeCount(), 3);
  EXPECT_EQ(network->nodeCount(), 3);
  EXPECT_EQ(network->timespan(), 5400);
  EXPECT_EQ(network->path(), fixturePath("example.tsv"));

  // The model stands at its earliest stamp with that stamp's edges active,
  // and no layout step ran on the way.
  EXPECT_EQ(network->time(), k20010304_100000);
  EXPECT_EQ(network->minTime(), k20010304_100000);
  EXPECT_EQ(counter.value(), 0);
  EXPECT_EQ(network->loadError(), "");
  const std::vector<std::vector<uint32_t>> lists = {{1}, {2}, {}};
  for (size_t i = 0; i < lists.size(); ++i) {
    const Node& node = network->nodes()[i];
    EXPECT_EQ(node.neighbors, lists[i]);
    EXPECT_GE(node.x, 0.0f);
    EXPECT_LE(node.x, 1.0f);
    EXPECT_EQ(network->prevNodes()[i].x, node.x);
    EXPECT_EQ(network->prevPrevNodes()[i].y, node.y);
  }
}

TEST_F(Loader, WithStandardErrorOnTheNullDeviceTheDumpIsLeftOutAndNothingElse) {
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  dup2(null, STDERR_FILENO);
  network->setPath(fixturePath("example.tsv"));
  dup2(saved, STDERR_FILENO);
  close(null);
  close(saved);

  EXPECT_EQ(network->nodeCount(), 3);
  EXPECT_EQ(network->edgeCount(), 3);
  EXPECT_EQ(network->minTime(), k20010304_100000);
  EXPECT_EQ(network->maxTime(), k20010304_100000 + 5400);
  EXPECT_EQ(network->nodes()[0].neighbors, std::vector<uint32_t>{1});
}

TEST_F(Loader, TakesWhatTheRecordParserGivesInItsOrder) {
  TempDir dir;
  const std::string text =
      "2001-03-04 10:00:01\tbeta\talpha\n"
      "2001-03-04 10:00:00\talpha\tgamma\n"
      "2001-03-04 10:00:01\tgamma\tbeta\n";
  load(*network, dir.write("data.tsv", text));
  const ParsedRecords parsed = parseRecords(text);
  Names names;
  for (const auto& [id, name] : parsed.names) names.push_back(name);
  EXPECT_EQ(namesOf(*network), names);
  // Ordered by time; equal times in file order.
  EXPECT_EQ(edgesOf(*network), (Edges{{k20010304_100000, 1, 2},
                                      {k20010304_100000 + 1, 0, 1},
                                      {k20010304_100000 + 1, 2, 0}}));
}

TEST_F(Loader, TimeStampsAreLocalTimeAndTheCutoffIsLocalMidnight) {
  setTimeZone("EST5EDT,M3.2.0,M11.1.0");
  load(*network, fixturePath("example.tsv"));
  EXPECT_EQ(network->minTime(), k20010304_100000 + 5 * 3600);

  load(*network, fixturePath("cutoff.tsv"));
  EXPECT_EQ(network->minTime(), 852076800.0 + 5 * 3600);
  EXPECT_EQ(namesOf(*network).front(), "midnight");
}

TEST_F(Loader, PlacesEachNewNodeDrawingYBeforeX) {
  seeder.setSource([] { return 4242u; });
  network->setInitRegion(Rect{{10, 20}, {2, 4}});
  load(*network, fixturePath("example.tsv"));

  srandom(4242);
  for (const Node& node : network->nodes()) {
    const float y = 20.0f + 4.0f * randomFraction();
    const float x = 10.0f + 2.0f * randomFraction();
    EXPECT_EQ(node.x, x);
    EXPECT_EQ(node.y, y);
  }
}

TEST_F(Loader, EveryLoadSeedsAnew) {
  load(*network, fixturePath("example.tsv"));
  const float first = network->nodes()[0].x;
  load(*network, fixturePath("example.tsv"));
  EXPECT_NE(network->nodes()[0].x, first);
}

TEST_F(Loader, ASecondFileReplacesTheFirstWithIdsFromZero) {
  TempDir dir;
  load(*network, fixturePath("example.tsv"));
  load(*network, dir.write("two.tsv", "2001-03-04 10:00:00\talpha\tbeta\n"));
  EXPECT_EQ(namesOf(*network), (Names{"alpha", "beta"}));
  EXPECT_EQ(edgesOf(*network), (Edges{{k20010304_100000, 0, 1}}));
  EXPECT_EQ(network->nodeCount(), 2);
  EXPECT_EQ(network->prevNodes().size(), 2u);
}

TEST_F(Loader, UnreadablePathsKeepEdgesAndNodesButNotNamesAndSayWhy) {
  load(*network, fixturePath("example.tsv"));
  const Snapshot before(*network);
  TempDir dir;
  const std::string big = dir.write("big.tsv", std::string(2000, '\n'));
  const std::string locked = dir.write("locked.tsv", "2001-03-04 10:00:00\ta\tb\n");
  chmod(locked.c_str(), 0);
  const bool root = geteuid() == 0;  // reads whatever the mode says
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {dir.path() + "/missing.tsv", "No such file or directory"},
      {"", "No such file or directory"},
      {dir.path(), "not a regular file or pipe"},
      {"/dev/zero", "not a regular file or pipe"},
      {"/dev/urandom", "not a regular file or pipe"},
      {big, "too large to read into memory"},  // over the limit set below
      {root ? std::string("/nonexistent/x") : locked,
       root ? "No such file or directory" : "Permission denied"},
  };
  network->setReadLimit(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(load(*network, c.path), "");
    EXPECT_EQ(network->path(), c.path);
    EXPECT_EQ(network->loadError(), c.reason);
    EXPECT_TRUE(network->uniqueNames().empty());
    EXPECT_EQ(Snapshot(*network), before);
  }
  // The next load that reads its file has no reason to give.
  load(*network, fixturePath("example.tsv"));
  EXPECT_EQ(network->loadError(), "");
  EXPECT_EQ(network->nodeCount(), 3);
}

TEST_F(Loader, APipeThatNeverEndsIsRefusedAtTheLimitAndTheDataSetStays) {
  load(*network, fixturePath("example.tsv"));
  const Snapshot before(*network);

  // As `dynnet <(yes RECORD)`: a writer that goes on until the pipe has no
  // reader left. The test's own reader end keeps the pipe open until the
  // load is over; closing it then ends the writer.
  TempDir dir;
  const std::string pipe = dir.path() + "/endless";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int keep = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  const int fd = ::open(pipe.c_str(), O_WRONLY);
  ASSERT_GE(keep, 0);
  ASSERT_GE(fd, 0);
  struct sigaction ignore{}, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  std::thread writer([fd] {
    const std::string record = "2001-03-04 10:00:00\tyes\tno\n";
    while (::write(fd, record.data(), record.size()) > 0) {
    }
  });

  network->setReadLimit(64 * 1024);
  EXPECT_EQ(load(*network, pipe), "");
  ::close(keep);
  writer.join();
  ::close(fd);
  sigaction(SIGPIPE, &saved, nullptr);

  EXPECT_EQ(network->loadError(), "too large to read into memory");
  EXPECT_EQ(network->path(), pipe);
  EXPECT_EQ(Snapshot(*network), before);
}

TEST_F(Loader, EmptyFileLeavesAnEmptyNetworkWithItsOddTimeRange) {
  // Any source that is readable and empty: a file, or a device that ends
  // at once.
  for (const std::string& path : {fixturePath("empty.tsv"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    load(*network, fixturePath("example.tsv"));
    EXPECT_EQ(load(*network, path), "Data:\n");
    EXPECT_EQ(network->loadError(), "");
    EXPECT_EQ(network->edgeCount(), 0);
    EXPECT_EQ(network->nodeCount(), 0);
    EXPECT_TRUE(network->uniqueNames().empty());
    EXPECT_EQ(network->minTime(), 1e50);
    EXPECT_EQ(network->maxTime(), 0.0);
    EXPECT_EQ(network->time(), 1e50);
    EXPECT_EQ(network->timespan(), 0);
    EXPECT_EQ(network->nextTimeInterval(), 1e50);
  }
}

TEST_F(Loader, GarbageAndHugeLinesStillGiveTheReadableRecords) {
  TempDir dir;
  const std::string record = "2001-03-04 10:00:00\tafter\tnoise\n";

  std::mt19937 bytes(7);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) {
    c = static_cast<char>(bytes());
    if (c == '\n') c = ' ';  // one refused line: the record after it stands alone
  }
  std::string hugeLine(10 * 1024 * 1024, 'x');

  const std::string files[] = {
      dir.write("garbage.tsv", garbage + "\tpad\tpad\n" + record),
      dir.write("huge-line.tsv", hugeLine + "\tmore\n" + record),
      dir.write("huge-name.tsv", "2001-03-04 10:00:00\t" + hugeLine + "\tnoise\n" + record),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    load(*network, file);
    ASSERT_GE(network->edgeCount(), 1);
    const auto [source, target] = std::prev(network->data().end())->second;
    EXPECT_EQ(network->uniqueNames()[source], "after");
    EXPECT_EQ(network->uniqueNames()[target], "noise");
  }
  EXPECT_EQ(namesOf(*network).front().size(), hugeLine.size());
}

TEST_F(Loader, InstallingParsedRecordsIsALoadWithoutTheFile) {
  const std::optional<std::string> text = readWholeFile(fixturePath("example.tsv"));
  ASSERT_TRUE(text.has_value());
  seeder.setSource([] { return 99u; });
  const std::string fromFile = load(*network, fixturePath("example.tsv"));
  const Snapshot loaded(*network);
  const Names names = namesOf(*network);

  RepelCounter otherCounter;
  std::unique_ptr<DynamicNetwork> other;
  standardErrorOf([&] { other = std::make_unique<DynamicNetwork>(otherCounter, seeder); });
  seeder.seed();
  EXPECT_EQ(standardErrorOf([&] { other->install(parseRecords(*text)); }), fromFile);
  EXPECT_EQ(Snapshot(*other), loaded);
  EXPECT_EQ(namesOf(*other), names);
  EXPECT_FALSE(other->path().has_value());
}

// A load run away from the model (as a window does on a thread of its own)
// gives the model what setPath gives it; a cancelled one leaves it as it was.
TEST_F(Loader, ALoadOnAnotherThreadInstallsAsSetPathDoes) {
  for (const char* fixture : {"example.tsv", "cutoff.tsv", "crlf.tsv", "bytes.tsv", "empty.tsv"}) {
    SCOPED_TRACE(fixture);
    seeder.setSource([] { return 7u; });
    const std::string path = fixturePath(fixture);
    const std::string fromFile = load(*network, path);
    const Snapshot loaded(*network);
    const Names names = namesOf(*network);

    RepelCounter otherCounter;
    std::unique_ptr<DynamicNetwork> other;
    standardErrorOf([&] { other = std::make_unique<DynamicNetwork>(otherCounter, seeder); });
    LoadControl control;
    LoadedDataSet result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = loadDataSet(path, other->readLimit(), control);
      done = true;
    });
    // Progress is read while the load runs, as a window shows it.
    for (uint64_t seen = 0; !done;) {
      EXPECT_GE(control.bytesRead(), seen);
      seen = control.bytesRead();
      std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(control.recordsTaken(), static_cast<uint64_t>(loaded.edges.size()));
    EXPECT_EQ(control.bytesRead(), control.bytesTotal());
    EXPECT_EQ(standardErrorOf([&] { other->installLoaded(path, std::move(result)); }), fromFile);
    EXPECT_EQ(Snapshot(*other), loaded);
    EXPECT_EQ(namesOf(*other), names);
    EXPECT_EQ(other->path(), path);
  }

  const Snapshot loaded(*network);
  LoadControl cancelled;
  cancelled.cancel();
  LoadedDataSet nothing = loadDataSet(fixturePath("example.tsv"), network->readLimit(), cancelled);
  EXPECT_TRUE(nothing.cancelled);
  EXPECT_EQ(standardErrorOf([&] { network->installLoaded("elsewhere", std::move(nothing)); }), "");
  EXPECT_EQ(Snapshot(*network), loaded);
  EXPECT_EQ(network->path(), fixturePath("empty.tsv"));

  LoadControl missing;
  network->installLoaded("/no/such/file",
                         loadDataSet("/no/such/file", network->readLimit(), missing));
  EXPECT_EQ(network->loadError(), "No such file or directory");
  EXPECT_EQ(network->path(), "/no/such/file");
  EXPECT_TRUE(network->uniqueNames().empty());
}

namespace {

// Records enough for many small pieces: names from a few dozen, in time
// order with runs of equal times.
std::string manyRecords(int count, int firstName = 0) {
  std::string text;
  char line[96];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "2001-03-04 10:%02d:%02d\tn%d\tn%d\n", (i / 60) % 60, i % 60,
                  firstName + i % 37, firstName + (i * 7) % 41);
    text += line;
  }
  return text;
}

// Reads the open file `fd` at most `piece` bytes a call, running `between`
// before each call with the number of calls made so far.
struct PieceReader {
  int fd;
  size_t piece;
  std::function<void(int)> between;
  int calls = 0;
  long operator()(char* into, size_t size, std::string& error) {
    if (between) between(calls);
    ++calls;
    return readSome(fd, into, std::min(size, piece), error);
  }
};

}  // namespace

// Cancelled at any point of the read, a load gives nothing and the model
// keeps the data set it held, names and path included; a read that fails
// part way ends as a file that cannot be read ends, with its reason.
TEST_F(Loader, CancelAnywhereOrAFailedReadLeavesTheDataSetOfBefore) {
  load(*network, fixturePath("example.tsv"));
  const Snapshot before(*network);
  const Names names = namesOf(*network);
  TempDir dir;
  const std::string text = manyRecords(3000);
  const std::string path = dir.write("many.tsv", text);

  for (int cancelAt : {0, 1, 5, 40}) {
    SCOPED_TRACE(cancelAt);
    OpenedFile file = std::move(openFileForReading(path).file);
    LoadControl control;
    PieceReader read{file.fd(), 1000, [&](int calls) {
                       if (calls == cancelAt) control.cancel();
                     }};
    LoadedDataSet result =
        loadDataSetFrom(std::ref(read), file.size(), SIZE_MAX, control, LoadPieces{4096, 1024});
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.records.edges.empty());
    EXPECT_EQ(standardErrorOf([&] { network->installLoaded(path, std::move(result)); }), "");
    EXPECT_EQ(Snapshot(*network), before);
    EXPECT_EQ(namesOf(*network), names);
    EXPECT_EQ(network->path(), fixturePath("example.tsv"));
  }

  OpenedFile file = std::move(openFileForReading(path).file);
  size_t given = 0;
  auto failing = [&](char* into, size_t size, std::string& error) -> long {
    if (given > text.size() / 2) {
      error = "Input/output error";
      return -1;
    }
    const long got = readSome(file.fd(), into, std::min<size_t>(size, 4096), error);
    given += static_cast<size_t>(got);
    return got;
  };
  LoadControl control;
  LoadedDataSet failed = loadDataSetFrom(failing, file.size(), SIZE_MAX, control);
  EXPECT_FALSE(failed.cancelled);
  EXPECT_EQ(failed.readError, "Input/output error");
  EXPECT_EQ(standardErrorOf([&] { network->installLoaded(path, std::move(failed)); }), "");
  EXPECT_EQ(network->loadError(), "Input/output error");
  EXPECT_EQ(network->path(), path);
  EXPECT_TRUE(network->uniqueNames().empty());
  EXPECT_EQ(Snapshot(*network), before);
}

// A file that changes while it is read: one that grows is read to its new
// end, one that shrinks to the end it has then (a record cut there is not
// taken), and one replaced under its name is read as it was when opened.
TEST_F(Loader, AFileThatChangesWhileItIsReadGivesWhatWasReadOfIt) {
  TempDir dir;
  const std::string text = manyRecords(2000);
  const std::string more = manyRecords(500, 100);
  const size_t shrunk = text.size() / 3 + 5;  // inside a record
  const std::string path = dir.write("changing.tsv", text);
  const std::string other = dir.write("other.tsv", more);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string expected;
  };
  const Case cases[] = {
      {"grows",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
         ::close(fd);
       },
       text + more},
      {"shrinks", [&] { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(shrunk)), 0); },
       text.substr(0, shrunk)},
      {"is replaced", [&] { ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0); }, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("changing.tsv", text);
    OpenedFile file = std::move(openFileForReading(path).file);
    // The change comes after the first few thousand bytes are read.
    PieceReader read{file.fd(), 3000, [&](int calls) {
                       if (calls == 1) c.change();
                     }};
    LoadControl control;
    LoadedDataSet result =
        loadDataSetFrom(std::ref(read), file.size(), SIZE_MAX, control, LoadPieces{4096, 1024});
    EXPECT_EQ(result.readError, "");
    const ParsedRecords expected = parseRecords(c.expected);
    EXPECT_EQ(model_test::loadedEdges(result), model_test::inTimeOrder(expected.edges));
    EXPECT_EQ(result.records.names.size(), expected.names.size());
    EXPECT_EQ(result.records.linesNotTaken, expected.linesNotTaken);
    EXPECT_EQ(control.bytesRead(), c.expected.size());
  }
}

// The same records in each format give the same model: edges, names, dump,
// nodes and time range; the report says which format it was.
TEST_F(Loader, EveryFormatEndsInTheSameModel) {
  TempDir dir;
  const struct {
    const char* file;
    std::string text;
    DataFormat format;
  } files[] = {
      {"native.tsv",
       "2001-03-04 10:00:00\talpha\tbeta\r\n2001-03-04 10:00:00\tbeta\tgamma\r\n"
       "2001-03-04 11:30:00\talpha\tgamma\r\n",
       DataFormat::Native},
      {"export.csv",
       "\xEF\xBB\xBFid;Timestamp;Sender;Receiver\r\n1;2001-03-04T10:00:00Z;alpha;beta\r\n"
       "2;2001-03-04 10:00:00;\"beta\";gamma\r\n3;2001-03-04T12:30:00+01:00;alpha;gamma\r\n",
       DataFormat::Csv},
      {"network.edges",
       "% directed\nalpha beta 1 983700000\nbeta gamma 1 983700000\nalpha gamma 1 983705400\n",
       DataFormat::EdgeList},
  };
  seeder.setSource([] { return 5u; });
  const std::string expectedDump = load(*network, fixturePath("example.tsv"));
  const Snapshot expected(*network);
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(load(*network, dir.write(f.file, f.text)), expectedDump);
    EXPECT_EQ(Snapshot(*network), expected);
    EXPECT_EQ(namesOf(*network), (Names{"alpha", "beta", "gamma"}));
    EXPECT_EQ(network->loadError(), "");
    EXPECT_EQ(network->loadReport().format, f.format);
    EXPECT_EQ(network->loadReport().recordsTaken, 3u);
    EXPECT_EQ(network->loadReport().linesNotTaken, 0u);
  }
}

TEST_F(Loader, TheReadOptionsChooseTheFormatAndTheZone) {
  TempDir dir;
  const std::string csv = dir.write("a.csv", "time,from,to\n2001-03-04 19:00:00,a,b\nlater,b,a\n");
  setTimeZone("JST-9");
  load(*network, csv);
  EXPECT_EQ(network->minTime(), k20010304_100000);
  EXPECT_EQ(network->loadReport().describe(),
            "CSV: 1 record, 1 line not taken (line 3: the time \"later\" does not read; line 3 "
            "is: \"later,b,a\")");

  network->setReadOptions(ReadOptions{std::nullopt, TimeZone::utc()});
  load(*network, csv);
  EXPECT_EQ(network->minTime(), k20010304_100000 + 9 * 3600);

  // Read as native, the file gives nothing: the model is emptied, as by a
  // native file without a record, and the report says why.
  network->setReadOptions(ReadOptions{DataFormat::Native, TimeZone::local()});
  EXPECT_EQ(load(*network, csv), "Data:\n");
  EXPECT_EQ(network->edgeCount(), 0);
  EXPECT_EQ(network->loadError(), "");
  EXPECT_EQ(network->loadReport().recordsTaken, 0u);
  EXPECT_EQ(network->loadReport().describe(),
            "read as native: no line begins with a time stamp yyyy-MM-dd HH:mm:ss followed by a "
            "tab; line 1 is: \"time,from,to\"");

  // A file that cannot be read says so in the report too.
  load(*network, dir.path() + "/missing.csv");
  EXPECT_EQ(network->loadError(), "No such file or directory");
  EXPECT_EQ(network->loadReport().describe(), "No such file or directory");
  EXPECT_EQ(network->loadReport().recordsTaken, 0u);
}

// What each load came to, as the model works it out once when it installs
// it: the kind, the line a program shows for a load that gave nothing, and
// the records and names of one that gave a data set.
TEST_F(Loader, EveryLoadComesToOneOutcome) {
  TempDir dir;
  const std::string header = dir.write("header.csv", "time,source,target\n");
  const std::string binary = dir.write("binary.dat", std::string("\x01\xfe\x00\x7f", 4));
  const struct {
    std::string path;
    LoadOutcome::Kind kind;
    const char* problemStart;
    size_t records, names;
  } cases[] = {
      {fixturePath("example.tsv"), LoadOutcome::Kind::Read, "", 3, 3},
      {dir.path() + "/missing.tsv", LoadOutcome::Kind::CannotOpen, "Cannot open ", 0, 0},
      {dir.path(), LoadOutcome::Kind::CannotOpen, "Cannot open ", 0, 0},
      {fixturePath("empty.tsv"), LoadOutcome::Kind::NothingRead, "Nothing read from ", 0, 0},
      {header, LoadOutcome::Kind::NothingRead, "Nothing read from ", 0, 0},
      {binary, LoadOutcome::Kind::NothingRead, "Nothing read from ", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    load(*network, c.path);
    const LoadOutcome& outcome = network->loadOutcome();
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.path, c.path);
    EXPECT_EQ(outcome.read(), c.kind == LoadOutcome::Kind::Read);
    const std::string problem = outcome.problem();
    if (outcome.read()) {
      EXPECT_EQ(problem, "");
    } else {
      // "Cannot open PATH: why" or "Nothing read from PATH: why", the
      // reason the model's report gives.
      EXPECT_EQ(problem, c.problemStart + c.path + ": " + outcome.reason);
      EXPECT_FALSE(outcome.reason.empty());
      EXPECT_EQ(outcome.reason, network->loadReport().reason);
    }
    EXPECT_EQ(outcome.report.recordsTaken, c.records);
    EXPECT_EQ(outcome.names, c.names);
  }
}
