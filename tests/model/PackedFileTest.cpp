// Compressed and archived data files, read as they come: the files made by
// tests/fixtures/make_downloads.py.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"

#include "TestSupport.h"
#include "model/DataSetLoad.h"
#include "model/DynamicNetwork.h"
#include "platform/ArchiveReader.h"
#include "platform/FileText.h"
#include "platform/RandomSeed.h"

using dynnet_test::setTimeZone;
using dynnet_test::standardErrorOf;
using dynnet_test::TempDir;

namespace {

std::string download(const std::string& name) { return std::string(DYNNET_DOWNLOADS) + "/" + name; }

// Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
// string, not a failure.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

LoadedDataSet loadOf(const std::string& path, size_t limit = defaultFileReadLimit()) {
  LoadControl control;
  return loadDataSet(path, limit, control);
}

// Edges hold ids, so equal edge lists mean the same data only if each id also has the same name.
// The sizes are compared first, which keeps the loop over a's ids within b's names.
bool sameEdges(const LoadedDataSet& a, const LoadedDataSet& b) {
  if (model_test::loadedEdges(a) != model_test::loadedEdges(b)) return false;
  if (a.records.names.size() != b.records.names.size()) return false;
  for (size_t id = 0; id < a.records.names.size(); ++id) {
    if (a.records.names.name(static_cast<int32_t>(id)) != b.records.names.name(static_cast<int32_t>(id))) {
      return false;
    }
  }
  return true;
}

size_t edgeCount(const LoadedDataSet& loaded) { return model_test::loadedEdges(loaded).size(); }

// The plain file is loaded first and its format and 400 edges are asserted, so that a packed load
// is compared with a known result and two empty loads cannot pass as equal.
TEST(PackedFiles, ReadAsThePlainFileTheyHold) {
  const LoadedDataSet plain = loadOf(download("collegemsg.txt"));
  ASSERT_TRUE(plain.readError.empty()) << plain.readError;
  ASSERT_EQ(plain.records.report.format, DataFormat::EdgeList);
  ASSERT_EQ(edgeCount(plain), 400u);
  EXPECT_TRUE(plain.records.report.packing.empty());

  struct Case {
    const char* file;
    const char* packing;
  } cases[] = {
      {"collegemsg.txt.gz", "gzip"},
      {"collegemsg.txt.bz2", "bzip2"},
      {"collegemsg.txt.xz", "xz"},
      {"collegemsg.txt.zst", "zstd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (::access(download(c.file).c_str(), R_OK) != 0) continue;  // made without zstd
    const LoadedDataSet packed = loadOf(download(c.file));
    ASSERT_TRUE(packed.readError.empty()) << packed.readError;
    EXPECT_EQ(packed.records.report.packing, c.packing);
    // A single compressed file has no member to name; only archives fill this in.
    EXPECT_TRUE(packed.records.report.member.empty());
    EXPECT_EQ(packed.records.report.format, DataFormat::EdgeList);
    EXPECT_TRUE(sameEdges(packed, plain));
  }
}

TEST(PackedFiles, AnArchiveGivesTheMemberAFormatRecognises) {
  struct Case {
    const char* archive;
    const char* member;
    const char* plain;  // the member's bytes as a plain file
    DataFormat format;
  } cases[] = {
      // KONECT's out.* among a README and a meta file
      {"download.tsv.ucsocial.tar.bz2", "ucsocial/out.ucsocial", "konect-out.txt", DataFormat::EdgeList},
      // no out.*: the member that a reader recognises, the README passed over
      {"messages.zip", "data/messages.csv", "messages-ms.csv", DataFormat::Csv},
      // 999 members before the data file
      {"thousand.tar", "parts/out.big", "konect-out.txt", DataFormat::EdgeList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const LoadedDataSet packed = loadOf(download(c.archive));
    ASSERT_TRUE(packed.readError.empty()) << packed.readError;
    EXPECT_EQ(packed.records.report.member, c.member);
    EXPECT_EQ(packed.records.report.format, c.format);
    const LoadedDataSet plain = loadOf(download(c.plain));
    // Without this, two loads that both came out empty would count as the same edges.
    EXPECT_GT(edgeCount(plain), 0u);
    EXPECT_TRUE(sameEdges(packed, plain));
  }
}

TEST(PackedFiles, BadFilesAreRefusedWithAReason) {
  struct Case {
    const char* file;
    // 0 stands for the default limit. Only the bomb sets its own: 8 << 20 is 8388608 bytes, the 8
    // MiB its reason names.
    size_t limit;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"cut.txt.gz", 0, "cannot expand the gzip data: truncated"},
      {"corrupt.txt.bz2", 0, "cannot expand the bzip2 data"},
      {"bomb.gz", size_t{8} << 20, "expands beyond the read limit of 8 MiB"},
      {"readme-only.zip", 0, "holds no member with a data set in it (2 files: README holds no data set"},
      {"nested.zip", 0, "inner.tar.gz is itself gzip (one level is read)"},
      {"encrypted.zip", 0, "out.secret is encrypted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const LoadedDataSet loaded = loadOf(download(c.file), c.limit ? c.limit : defaultFileReadLimit());
    EXPECT_FALSE(loaded.cancelled);
    EXPECT_NE(loaded.readError.find(c.reason), std::string::npos) << loaded.readError;
  }
}

TEST(PackedFiles, TheDataSetShownBeforeStaysWhenAnArchiveIsRefused) {
  setTimeZone("UTC0");
  RepelCounter counter;
  RandomSeeder seeder;
  std::unique_ptr<DynamicNetwork> network;
  standardErrorOf([&] { network = std::make_unique<DynamicNetwork>(counter, seeder); });
  standardErrorOf([&] { network->setPath(download("download.tsv.ucsocial.tar.bz2")); });
  const int32_t edges = network->edgeCount();
  // Asserted, because the checks below only show that the count does not change; with nothing
  // loaded here they would hold for an empty network too.
  ASSERT_EQ(edges, 300);
  EXPECT_EQ(network->loadReport().member, "ucsocial/out.ucsocial");
  // The refusals follow one another on the same network, so each has to leave the data set of the
  // first load in place for the next.
  for (const char* bad : {"cut.txt.gz", "encrypted.zip", "readme-only.zip"}) {
    standardErrorOf([&] { network->setPath(download(bad)); });
    EXPECT_FALSE(network->loadError().empty()) << bad;
    EXPECT_EQ(network->edgeCount(), edges) << bad;
  }
}

TEST(PackedFiles, ProgressCountsTheCompressedBytes) {
  LoadControl control;
  const std::string path = download("collegemsg.txt.gz");
  const LoadedDataSet loaded = loadDataSet(path, defaultFileReadLimit(), control);
  ASSERT_TRUE(loaded.readError.empty());
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Both counts are compared with the size on disk, so progress runs from 0 to the compressed
  // length, whatever the text expands to.
  EXPECT_EQ(control.bytesTotal(), static_cast<uint64_t>(info.st_size));
  EXPECT_EQ(control.bytesRead(), static_cast<uint64_t>(info.st_size));
}

TEST(PackedFiles, AnArchiveThroughAPipeIsRead) {
  // A pipe cannot be read twice: its first member that qualifies is read.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes = bytesOf(download("download.tsv.ucsocial.tar.bz2"));
  // The writer needs its own thread: a pipe holds a limited amount, and a write beyond it blocks
  // until someone reads. Closing the write end afterwards is what gives the reader its end of
  // file.
  std::thread writer([&] {
    size_t at = 0;
    while (at < bytes.size()) {
      // write may take fewer bytes than it was given, so the loop goes on from where the last one
      // stopped.
      const ssize_t wrote = ::write(ends[1], bytes.data() + at, bytes.size() - at);
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
    }
    ::close(ends[1]);
  });
  const LoadedDataSet loaded = loadOf("/dev/fd/" + std::to_string(ends[0]));
  // Joined while the read end is still open, since writing to a pipe without a reader raises
  // SIGPIPE.
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(loaded.readError.empty()) << loaded.readError;
  EXPECT_EQ(loaded.records.report.member, "ucsocial/out.ucsocial");
  EXPECT_EQ(edgeCount(loaded), 300u);
}

TEST(PackedFiles, KindsComeFromTheFirstBytesNotTheName) {
  TempDir dir;
  const std::string college = bytesOf(download("collegemsg.txt.gz"));
  // The name says tab-separated text while the bytes are gzip; the bytes have to decide.
  const LoadedDataSet named = loadOf(dir.write("messages.tsv", college));
  EXPECT_EQ(named.records.report.packing, "gzip");
  EXPECT_EQ(edgeCount(named), 400u);
  // A plain file named .gz is read as plain text.
  const LoadedDataSet plain = loadOf(dir.write("plain.txt.gz", "1 2 10\n2 3 20\n"));
  EXPECT_TRUE(plain.records.report.packing.empty());
  EXPECT_EQ(edgeCount(plain), 2u);
  // Short files, shorter than any mark, are plain.
  EXPECT_EQ(packedKindOf("\x1f"), PackedKind::Plain);
  EXPECT_EQ(packedKindOf("BZh"), PackedKind::Plain);
  EXPECT_EQ(packedKindOf(""), PackedKind::Plain);
}

TEST(PackedFiles, ArbitraryBytesAfterAMarkGiveAReason) {
  // The lengths matter where a literal holds a zero byte: the zstd case is 5 bytes and ends in
  // one, which a string made from the bare literal would drop.
  for (const std::string& bytes : {std::string("\x1f\x8b", 2), std::string("\x1f\x8bxxxxxxxxxxxx"),
                                   std::string("PK\x03\x04", 4), std::string("\x28\xb5\x2f\xfd\x00", 5),
                                   std::string("BZh9garbage")}) {
    ArchiveReader::Opening opening = ArchiveReader::openBytes(bytes, 1 << 20, {});
    // Bad bytes may be refused on opening or only during a later read. Either way is accepted, but
    // each has to come with a text.
    if (!opening.reader) {
      EXPECT_FALSE(opening.error.empty());
      continue;
    }
    char buffer[256];
    std::string error;
    long got;
    // Reads to the end and drops the bytes; the loop leaves got at 0 for a clean end or below 0
    // for a failure, and only the failure needs a reason.
    while ((got = opening.reader->read(buffer, sizeof buffer, error)) > 0) {
    }
    if (got < 0) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace

TEST(PackedFiles, ExpandedAheadTheBytesAndTheEndAreThoseOfTheStream) {
  // The stream is expanded on a thread of its own, pieces ahead of the
  // reads; reads of any size hand out the plain bytes in order, then the
  // end or the failure, which stays.
  const std::string plain = bytesOf(download("long.txt"));
  ASSERT_GT(plain.size(), size_t{3} << 20);  // more than the pieces ahead
  struct Case {
    const char* file;
    bool cut;
  };
  for (const Case& c : {Case{"long.txt.gz", false}, Case{"long-cut.txt.gz", true}}) {
    const std::string bytes = bytesOf(download(c.file));
    // 65537 and 4093 are one above 64 KiB and three below 4 KiB, so the reads do not keep step
    // with pieces of a round size and often end inside one. The largest size asks for 8 MiB at
    // once.
    for (size_t size : {size_t{1} << 23, size_t{65537}, size_t{4093}}) {
      ArchiveReader::Opening opening = ArchiveReader::openBytes(bytes, size_t{64} << 20, {});
      ASSERT_TRUE(opening.reader) << opening.error;
      std::string got;
      std::vector<char> buffer(size);
      std::string error;
      long n;
      while ((n = opening.reader->read(buffer.data(), size, error)) > 0) {
        got.append(buffer.data(), static_cast<size_t>(n));
      }
      SCOPED_TRACE(std::string(c.file) + " read by " + std::to_string(size));
      EXPECT_EQ(opening.reader->bytesConsumed() > 0, true);
      if (c.cut) {
        EXPECT_EQ(n, -1);
        EXPECT_NE(error.find("cannot expand the gzip data"), std::string::npos) << error;
        // What was expanded before the cut is still handed out, and it has to be a true beginning
        // of the plain text: shorter than the whole and equal to it as far as it goes.
        EXPECT_LT(got.size(), plain.size());
        EXPECT_EQ(got, plain.substr(0, got.size()));
        std::string again;
        // A second read after the failure must not turn into an end of file, or a caller that
        // reads once more would take the cut text for a complete one.
        EXPECT_EQ(opening.reader->read(buffer.data(), size, again), -1);
        EXPECT_EQ(again, error);
      } else {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, plain);
        // At a clean end the whole compressed input has been used, its trailer included.
        EXPECT_EQ(opening.reader->bytesConsumed(), bytes.size());
        EXPECT_EQ(opening.reader->read(buffer.data(), size, error), 0);
      }
    }
  }
}

TEST(PackedFiles, AReaderLeftPartWayStopsItsThread) {
  // Given up after a few reads, or before any: the expanding thread ends
  // with the reader.
  const std::string bytes = bytesOf(download("long.txt.gz"));
  // At most three reads of 1000 bytes are made, a small part of the expanded text, so the reader
  // is dropped while there is still much to expand. The compressed bytes live outside the loop and
  // outlast each reader.
  for (int reads = 0; reads < 4; ++reads) {
    ArchiveReader::Opening opening = ArchiveReader::openBytes(bytes, size_t{64} << 20, {});
    ASSERT_TRUE(opening.reader);
    char buffer[1000];
    std::string error;
    for (int k = 0; k < reads; ++k) EXPECT_GT(opening.reader->read(buffer, sizeof buffer, error), 0);
    opening.reader.reset();
  }
}

TEST(PackedFiles, ACompressedLoadIsTheSameAsThePlainOneAndCancelsAtAnyPoint) {
  const LoadedDataSet plain = loadOf(download("long.txt"));
  const LoadedDataSet packed = loadOf(download("long.txt.gz"));
  ASSERT_TRUE(packed.readError.empty()) << packed.readError;
  EXPECT_EQ(edgeCount(packed), 250000u);
  EXPECT_TRUE(sameEdges(plain, packed));
  const LoadedDataSet cut = loadOf(download("long-cut.txt.gz"));
  EXPECT_NE(cut.readError.find("cannot expand the gzip data"), std::string::npos) << cut.readError;
  // A load that fails part way gives no edges, not the ones read before the cut.
  EXPECT_TRUE((edgeCount(cut) == 0));
  // Cancelled at the k-th word of progress: nothing is read, no thread is left.
  for (int stopAt = 1; stopAt < 40; stopAt += 3) {
    LoadControl control;
    int heard = 0;
    control.setProgressListener([&] {
      // Counting with == cancels once, on exactly the stopAt-th call. The steps are 1, 4, 7 and so
      // on up to 37, which places the cancel at different stages of the load.
      if (++heard == stopAt) control.cancel();
    }, std::chrono::steady_clock::duration::zero());
    const LoadedDataSet loaded = loadDataSet(download("long.txt.gz"), defaultFileReadLimit(), control);
    // With fewer calls than stopAt the cancel never happened, so there is nothing to check, and a
    // larger stopAt would not be reached either.
    if (heard < stopAt) break;  // the load ended before
    EXPECT_TRUE(loaded.cancelled) << stopAt;
    EXPECT_TRUE((edgeCount(loaded) == 0)) << stopAt;
  }
}
