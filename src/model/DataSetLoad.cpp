#include "model/DataSetLoad.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include <malloc.h>
#include <sched.h>

#include "model/Dump.h"
#include "model/PageTouch.h"
#include "model/PieceNames.h"
#include "model/WorkerPool.h"
#include "platform/ArchiveReader.h"
#include "platform/DateReader.h"
#include "platform/FileText.h"

namespace {

constexpr const char* kTooLarge = "too large to read into memory";
// No record of the native form is shorter than this (a time stamp, two
// one-byte names and their separators), so a step takes at most
// stepBytes / kShortestRecord records.
constexpr size_t kShortestRecord = 23;
// Nor is a CSV or edge-list record shorter than "1,a,b" and its line end.
constexpr size_t kShortestListRecord = 6;

LoadedDataSet cancelledLoad() { return LoadedDataSet::cancelledLoad(); }

LoadedDataSet failedLoad(std::string reason) {
  LoadedDataSet failed;
  failed.readError = std::move(reason);
  return failed;
}

bool isSkipped(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Could the field be read as a time stamp: the 19 characters of
// "yyyy-MM-dd HH:mm:ss" in form, a carriage return after them aside?
bool stampShaped(std::string_view field) {
  if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
  return nativeStampFields(field).has_value();
}

// A line (without its line feed) of three tab-separated fields, each
// beginning with a character that is no white space, the second and the
// third not time stamps in form.
bool plainRecordLine(std::string_view line) {
  const size_t first = line.find('\t');
  if (first == 0 || first == std::string_view::npos || isSkipped(line[0])) return false;
  const size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view source = line.substr(first + 1, second - first - 1);
  const std::string_view target = line.substr(second + 1);
  if (source.empty() || target.empty() || isSkipped(source[0]) || isSkipped(target[0])) {
    return false;
  }
  if (target.find('\t') != std::string_view::npos) return false;
  return !stampShaped(source) && !stampShaped(target);
}

bool blankLine(std::string_view line) {
  for (char c : line) {
    if (!isSkipped(c)) return false;
  }
  return true;
}

// Keeps the edge array from growing by doubling, which for a large file
// would hold the old array and one twice its size at once near the end:
// the room is sized from the share of the file read so far. Room reserved
// and not yet written costs address space only, no memory.
void makeRoom(RecordBuilder& builder, size_t stepBytes, uint64_t bytesUsed, uint64_t sizeHint,
              size_t shortestRecord = kShortestRecord) {
  const size_t most = stepBytes / shortestRecord + 1;
  if (builder.edgeCapacity() - builder.edgeCount() >= most) return;
  const size_t count = builder.edgeCount();
  size_t expected = count + count / 2 + most;
  if (sizeHint > bytesUsed && bytesUsed > 0 && count > 0) {
    const double perByte = static_cast<double>(count) / static_cast<double>(bytesUsed);
    expected = static_cast<size_t>(perByte * static_cast<double>(sizeHint) * 1.05) + most;
  }
  builder.reserveEdges(std::max(expected, count + most));
}

// The pool's threads make and free the pieces' tables round after round,
// each in a malloc arena of its own. While the rounds run the arenas keep
// what is freed (the next round makes as much again); once the last round
// frees its pieces, what sits at the top of each arena goes back to the
// system, which malloc_trim does for the main arena alone. A free returns
// the top of a thread's arena only when it exceeds the trim threshold, and
// the allocator's own threshold has grown to 64 MiB by then (it follows
// the largest block freed), so a load keeps it there while it reads and
// lowers it before the last frees; blocks below 32 MiB come from the
// arenas throughout, as they do once the allocator has seen a large load.
class ArenaTops {
 public:
  ArenaTops() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  }
  ~ArenaTops() { giveBack(); }
  // Before the last frees of a load.
  void giveBack() { mallopt(M_TRIM_THRESHOLD, 1 << 20); }
};

}  // namespace

WorkerPool& loadWorkerPool() {
  static WorkerPool pool([] {
    cpu_set_t set;
    unsigned cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
    if (cores == 0) cores = std::thread::hardware_concurrency();
    return std::min(16u, std::max(1u, cores));
  }());
  return pool;
}

LoadedDataSet LoadedDataSet::cancelledLoad() {
  LoadedDataSet cancelled;
  cancelled.cancelled = true;
  return cancelled;
}

// Why the place after two plain record lines in a row is safe. Call them L
// and M. The scanner never moves into a line inside a field or a skip to
// the end of a line that began before it, so it arrives at the start of L
// (its first character is no white space) to read L's first field in one of
// four roles, and each ends the record it is in at the end of L or of M:
//  - passing over the rest of a refused record's line, after the separators
//    that followed its stamp: the skip ends at L's end;
//  - as a record's stamp: taken, the record is L's three fields; refused, it
//    passes over the rest of L; either way it ends at L's end;
//  - as a record's target: the next record begins with L's second field,
//    which is no stamp, and passes over the rest of L;
//  - as a record's source: L's second field is the target, and the next
//    record begins with L's third field, which is no stamp and, standing
//    last on its line, passes over the next line that is not blank: M.
// A record that ends at L's end leaves the scanner at the start of M, which
// then ends its record at M's end as L did in the second role. Every path
// thus ends a record at M's end, with nothing but white space read beyond.
size_t recordBoundaryAfter(std::string_view text, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  size_t start = 0;
  if (from > 0) {
    const size_t feed = text.find('\n', from - 1);
    if (feed == std::string_view::npos) return std::string_view::npos;
    start = feed + 1;
  }
  bool afterPlainLine = false;
  for (;;) {
    const size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return std::string_view::npos;
    const std::string_view line = text.substr(start, feed - start);
    if (plainRecordLine(line)) {
      if (afterPlainLine) return feed + 1;
      afterPlainLine = true;
    } else if (!blankLine(line)) {
      afterPlainLine = false;
    }
    start = feed + 1;
  }
}

LoadedDataSet loadDataSetFrom(const ReadBytes& read, uint64_t sizeHint, size_t readLimit,
                              LoadControl& control, LoadPieces pieces,
                              const ReadOptions& options,
                              const std::function<uint64_t()>& fileBytesRead,
                              const ReadBytesAt* readAt) {
  if (control.cancelled()) return cancelledLoad();
  const size_t step = std::max<size_t>(pieces.stepBytes, 1);
  // The format is found from the first MiB (where the CSV and edge-list
  // tests look, and the native test almost always finds its line).
  constexpr size_t kHeadBytes = size_t{1} << 20;
  try {
    ArenaTops arenaTops;
    WorkerPool& pool = pieces.pool ? *pieces.pool : loadWorkerPool();
    size_t capacity = std::max(kHeadBytes, pieces.readBytes) + (size_t{64} << 10);
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t held = 0;  // bytes in the buffer not yet parsed
    uint64_t bytesRead = 0;
    uint64_t bytesUsed = 0;  // parsed, of bytesRead
    bool atEnd = false;
    std::string error;
    // Reads once more into the buffer, growing it when it is full; false
    // when the read failed or went past the limit (`failure` says why).
    std::optional<LoadedDataSet> failure;
    size_t readsUpTo = kHeadBytes;  // the head first; then the room
    auto readMore = [&]() {
      if (held == capacity) {
        const size_t larger = capacity * 2;
        std::unique_ptr<char[]> grown(new char[larger]);
        std::memcpy(grown.get(), buffer.get(), held);
        buffer = std::move(grown);
        capacity = larger;
      }
      const size_t asked =
          std::min({capacity - held, std::max<size_t>(pieces.readBytes, 1), readsUpTo - held});
      const long got = read(buffer.get() + held, asked, error);
      if (got < 0) {
        failure = failedLoad(std::move(error));
        return false;
      }
      if (got == 0) atEnd = true;
      bytesRead += static_cast<uint64_t>(got);
      if (bytesRead > readLimit) {
        failure = failedLoad(kTooLarge);
        return false;
      }
      held += static_cast<size_t>(got);
      control.setBytesRead(fileBytesRead ? fileBytesRead() : bytesRead);
      return true;
    };

    // Reads what the room holds of the rest of the file as the size hint
    // has it, in parts side by side: 1 when all of it came, 0 when this
    // cannot be done or a part was cut short (the file shrank; what came
    // before the cut is kept, and readMore goes on), -1 on a failure.
    auto fillSideBySide = [&]() -> int {
      constexpr size_t kLeast = size_t{4} << 20;
      if (!readAt || pool.threads() < 2 || sizeHint <= bytesRead || !readAt->ready()) return 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeHint - bytesRead, capacity - held));
      if (want < kLeast || bytesRead + want > readLimit) return 0;
      const unsigned parts = partsFor(want, size_t{2} << 20, 2 * pool.threads());
      std::vector<long> got(parts, 0);
      std::vector<std::string> errors(parts);
      pool.run(parts, [&](unsigned part) {
        const auto [from, to] = partRange(want, parts, part);
        size_t done = 0;
        while (from + done < to) {
          const long n = readAt->read(buffer.get() + held + from + done, to - from - done,
                                      bytesRead + from + done, errors[part]);
          if (n < 0) {
            got[part] = -1;
            return;
          }
          if (n == 0) break;
          done += static_cast<size_t>(n);
        }
        got[part] = static_cast<long>(done);
      });
      size_t taken = 0;
      for (unsigned part = 0; part < parts; ++part) {
        if (got[part] < 0) {
          failure = failedLoad(std::move(errors[part]));
          return -1;
        }
        const auto [from, to] = partRange(want, parts, part);
        taken += static_cast<size_t>(got[part]);
        if (static_cast<size_t>(got[part]) < to - from) break;
      }
      readAt->skip(taken);
      held += taken;
      bytesRead += taken;
      control.setBytesRead(fileBytesRead ? fileBytesRead() : bytesRead);
      return taken == want ? 1 : 0;
    };
    // Reads once more, side by side where it can.
    auto readRound = [&]() {
      const int filled = fillSideBySide();
      if (filled < 0) return false;
      return filled > 0 || readMore();
    };

    // Of the bytes the size hint counts, those behind the records taken so
    // far: the file's own bytes for a compressed file, whose size is that
    // of the file.
    auto estimateUsed = [&]() { return fileBytesRead ? fileBytesRead() : bytesUsed; };

    while (!atEnd && held < kHeadBytes) {
      if (control.cancelled()) return cancelledLoad();
      if (!readMore()) return std::move(*failure);
    }
    const std::string head(buffer.get(), std::min(held, kHeadBytes));
    readsUpTo = SIZE_MAX;
    ReadOptions chosen = options;
    chosen.format = chooseFormat(head, options);
    const bool native = *chosen.format == DataFormat::Native;

    // With few threads the pieces are larger, so that a round is about 16
    // pieces' worth whatever the threads: the merge looks up each piece's
    // distinct names, fewer for each byte in a larger piece.
    size_t pieceBytes = std::max<size_t>(pieces.pieceBytes, 1) * std::max(1u, 16u / pool.threads());
    size_t roundBytes = pieceBytes * pool.threads();
    // A file that one round of pieces twice the size holds is read in that
    // round: one round is faster than two, and the memory of so small a
    // load is no concern.
    if (sizeHint > 0 && sizeHint <= 2 * roundBytes) {
      pieceBytes *= 2;
      roundBytes *= 2;
    }
    // The last round, when it holds less than a whole round: pieces small
    // enough that every thread has some, a few each, so that they end
    // about together.
    auto lastRoundPiece = [&](size_t bytes) {
      const size_t share = bytes / (size_t{3} * pool.threads());
      return std::min(pieceBytes, std::max(share, std::min(pieceBytes, size_t{256} << 10)));
    };
    // Room for a round and a read beyond it, or for the whole of a plain
    // file smaller than that, so that the buffer is not copied as it
    // fills; its pages made present on the pool.
    uint64_t room = roundBytes + pieces.readBytes;
    if (sizeHint > 0 && !fileBytesRead) room = std::min<uint64_t>(room, sizeHint);
    // CSV and edge lists are read in pieces on three threads or more; on
    // fewer the one pass is as fast (a piece's merge costs about what a
    // second thread saves), and it reads through a buffer of a read or two.
    const bool piecesPay = native || pool.threads() > 2;
    if (piecesPay && room + (size_t{64} << 10) > capacity) {
      const size_t larger = static_cast<size_t>(room) + (size_t{64} << 10);
      std::unique_ptr<char[]> grown(new char[larger]);
      touchPages(grown.get(), static_cast<size_t>(room), pool);
      std::memcpy(grown.get(), buffer.get(), held);
      buffer = std::move(grown);
      capacity = larger;
    }

    if (!native) {
      // CSV and edge lists are read in steps until what is read settles how
      // the rest reads (a CSV's header; an edge list's layout is known at
      // once): each step hands the reader the text not yet read, and it
      // takes the whole records at its start; a record cut by the end of
      // what is in waits for more. On one or two threads the one pass reads
      // it all.
      FormatRecordReading reading(*chosen.format, head, chosen);
      size_t wanted = 0;  // bytes to have in before the reader is asked again
      bool inPieces = piecesPay && reading.readsPieces();
      while (!inPieces) {
        const std::string_view text(buffer.get(), held);
        size_t at = 0;
        if (held >= wanted || atEnd) {
          wanted = 0;
          while (at < held || (atEnd && at == 0 && held == 0)) {
            if (control.cancelled()) return cancelledLoad();
            size_t piece = std::min(held - at, step);
            bool last = atEnd && at + piece == held;
            makeRoom(reading.builder(), piece, estimateUsed(), sizeHint, kShortestListRecord);
            size_t took = reading.read(text.substr(at, piece), last);
            while (took == 0 && !last && piece < held - at) {
              // A record longer than a step: twice as much, up to the whole
              // rest (not the whole rest at once, so that what follows a
              // long header can still be read in pieces).
              piece = std::min(held - at, piece * 2);
              last = atEnd && at + piece == held;
              makeRoom(reading.builder(), piece, estimateUsed(), sizeHint, kShortestListRecord);
              took = reading.read(text.substr(at, piece), last);
            }
            at += took;
            bytesUsed += took;
            control.setRecordsTaken(reading.builder().edgeCount());
            if (last || took == 0) break;
            if (piecesPay && reading.readsPieces()) {
              inPieces = true;
              break;
            }
          }
          // A record that no piece in holds: read on until the buffer is
          // twice as full, so that a long one is not read again and again.
          if (at == 0 && !atEnd) wanted = held * 2;
        }
        std::memmove(buffer.get(), buffer.get() + at, held - at);
        held -= at;
        if (atEnd || inPieces) break;
        if (control.cancelled()) return cancelledLoad();
        if (!readMore()) return std::move(*failure);
      }
      // The rest in rounds, as the native format's below: pieces cut where
      // a record surely begins, read side by side and taken in order.
      if (inPieces) {
        auto merger = std::make_unique<PieceNames>();
        const std::function<bool()> cancelled = [&control] { return control.cancelled(); };
        while (held > 0 || !atEnd) {
          while (!atEnd && held < roundBytes) {
            if (control.cancelled()) return cancelledLoad();
            if (!readRound()) return std::move(*failure);
          }
          const std::string_view text(buffer.get(), held);
          const std::vector<size_t> ends =
              reading.pieceEnds(text, atEnd, atEnd ? lastRoundPiece(held) : pieceBytes, pool);
          if (ends.empty()) {
            if (atEnd) break;
            // No place to cut in all that is in: read on.
            if (control.cancelled()) return cancelledLoad();
            if (!readMore()) return std::move(*failure);
            continue;
          }
          const size_t at = ends.back();
          if (atEnd && at == held) arenaTops.giveBack();
          makeRoom(reading.builder(), at, estimateUsed(), sizeHint, kShortestListRecord);
          if (!reading.readPieces(text, ends, atEnd && at == held, pool, *merger, cancelled)) {
            return cancelledLoad();
          }
          bytesUsed += at;
          control.setRecordsTaken(reading.builder().edgeCount());
          // The pieces were made on the pool's threads, in their
          // allocator's arenas: give what they held back, unless the load
          // ends here and frees them anyway.
          if (held > at) malloc_trim(0);
          std::memmove(buffer.get(), buffer.get() + at, held - at);
          held -= at;
          if (control.cancelled()) return cancelledLoad();
        }
        // The table's lookup is made by the first intern(), if any.
        merger.reset();
      }
      releasePages(buffer.get(), capacity, pool);
      buffer.reset();
      LoadedDataSet result;
      result.records = reading.finish();
      if (control.cancelled()) return cancelledLoad();
      return result;
    }

    NativeRecordReading reading(chosen.zoneOrLocal());
    RecordBuilder& builder = reading.builder();
    auto merger = std::make_unique<PieceNames>();
    // The edges go into the store as each round is merged: they are never
    // held as records whole.
    EdgeStoreBuilder stored;
    for (;;) {
      // A round: as many pieces as there are threads, each cut where a
      // record surely begins, scanned side by side and merged in order. The
      // rest waits for more text; at the end of the file the last piece
      // reaches its end.
      while (!atEnd && held < roundBytes) {
        if (control.cancelled()) return cancelledLoad();
        if (!readRound()) return std::move(*failure);
      }
      const std::string_view text(buffer.get(), held);
      std::vector<std::pair<size_t, size_t>> cuts;
      size_t at = 0;
      const size_t piece = atEnd ? lastRoundPiece(held) : pieceBytes;
      while (at < held) {
        size_t cut = recordBoundaryAfter(text, at + piece);
        if (cut == std::string_view::npos) {
          if (!atEnd) break;
          cut = held;
        }
        cuts.emplace_back(at, cut);
        at = cut;
      }
      if (cuts.empty() && !atEnd) {
        // No place to cut in all that is in: read on.
        if (control.cancelled()) return cancelledLoad();
        if (!readMore()) return std::move(*failure);
        continue;
      }
      if (!cuts.empty()) {
        const unsigned count = static_cast<unsigned>(cuts.size());
        std::vector<std::optional<NativeRecordReading::Piece>> scanned(count);
        pool.run(count, [&](unsigned i) {
          if (control.cancelled()) return;
          scanned[i].emplace(reading.scan(text.substr(cuts[i].first, cuts[i].second - cuts[i].first)));
          // The merge only reads the piece's names: their lookup goes now,
          // a good part of what the round holds.
          scanned[i]->builder.names().dropIndex();
        });
        if (control.cancelled()) return cancelledLoad();
        std::vector<PieceNames::Piece> parts;
        for (auto& piece : scanned) parts.push_back({&piece->builder.names(), &piece->builder.edges()});
        merger->merge(parts, builder.names(), nullptr, pool);
        for (unsigned i = 0; i < count; ++i) {
          stored.append(scanned[i]->builder.edges());
          reading.take(*scanned[i], text.substr(cuts[i].first, cuts[i].second - cuts[i].first));
        }
        bytesUsed += at;
        control.setRecordsTaken(stored.size());
        if (atEnd) arenaTops.giveBack();
        scanned = {};
        // The pieces were made on the pool's threads, in their allocator's
        // arenas: give what they held back, or every arena keeps its most
        // (unless the load ends here and frees them anyway).
        if (!atEnd) malloc_trim(0);
      }
      std::memmove(buffer.get(), buffer.get() + at, held - at);
      held -= at;
      if (atEnd) break;
      if (control.cancelled()) return cancelledLoad();
    }
    // The merge's lookup goes, and with it what its shards' threads hold
    // in their arenas. The table's own lookup is not made here: nothing
    // looks a name up after a load, and the first intern() makes it.
    merger.reset();
    releasePages(buffer.get(), capacity, pool);
    buffer.reset();
    // What the last round's pieces and the shards held in the threads'
    // arenas goes back too: the model made next would sit beside it.
    malloc_trim(0);
    LoadedDataSet result;
    result.records = reading.finish(head);
    result.prepared.store = stored.finish();
    result.prepared.stored = true;
    if (control.cancelled()) return cancelledLoad();
    return result;
  } catch (const std::bad_alloc&) {
    return failedLoad(kTooLarge);
  }
}

LoadedDataSet loadDataSet(const std::string& path, size_t readLimit, LoadControl& control,
                          const ReadOptions& options) {
  if (control.cancelled()) return cancelledLoad();
  // Of an archive's members, the one some reader recognises; any text at
  // all when the format is chosen.
  const bool anyText = options.format.has_value();
  ArchiveReader::Opening opening = ArchiveReader::open(
      path, readLimit,
      [anyText](std::string_view head) { return anyText || recognisedFormat(head).has_value(); },
      [&control] { return control.cancelled(); });
  if (control.cancelled()) return cancelledLoad();
  if (!opening.reader) return failedLoad(std::move(opening.error));
  ArchiveReader& reader = *opening.reader;
  const bool packed = reader.kind() != PackedKind::Plain;
  control.setBytesTotal(reader.fileSize());
  std::function<uint64_t()> fileBytes;
  if (packed) fileBytes = [&reader] { return reader.bytesConsumed(); };
  // A plain file is also read side by side, at the places of its parts.
  const ReadBytesAt readAt{
      [&reader] { return reader.readsAt(); },
      [&reader](char* into, size_t size, uint64_t offset, std::string& error) {
        return reader.readAt(into, size, offset, error);
      },
      [&reader](uint64_t count) { reader.skip(count); }};
  LoadedDataSet loaded = loadDataSetFrom(
      [&reader](char* into, size_t size, std::string& error) { return reader.read(into, size, error); },
      reader.fileSize(), readLimit, control, LoadPieces(), options, fileBytes,
      packed ? nullptr : &readAt);
  if (packed && loaded.readError.empty()) {
    loaded.records.report.member = reader.member();
    loaded.records.report.packing = std::string(packedKindName(reader.kind()));
  }
  return loaded;
}

LoadedDataSet readDataSet(const std::string& path, size_t readLimit, LoadControl& control,
                          const ReadOptions& options) {
  LoadedDataSet loaded = loadDataSet(path, readLimit, control, options);
  prepareInstall(loaded, control);
  return loaded;
}

void prepareInstall(LoadedDataSet& loaded, const LoadControl& control) {
  if (loaded.cancelled || !loaded.readError.empty() || loaded.prepared.ready) return;
  PreparedEdges& prepared = loaded.prepared;
  try {
    if (!prepared.stored) {
      prepared.store = EdgeStore(std::move(loaded.records.edges));
      loaded.records.edges = std::vector<RecordEdge>();
      prepared.stored = true;
    }
    prepared.summary = summarizeEdges(prepared.store);
    prepared.nodes.assign(prepared.summary.distinctIds, Node(0.0f, 0.0f));
  } catch (const std::bad_alloc&) {
    // Installed as a store that could not be made: the model keeps its
    // edges and says the file is too large.
    prepared = PreparedEdges();
    prepared.tooLarge = true;
    prepared.ready = true;
    return;
  }
  prepared.ready = true;
  if (control.cancelled()) {
    loaded = cancelledLoad();
    return;
  }
  if (!dumpToStandardError(prepared.store, [&control] { return control.cancelled(); }) ||
      control.cancelled()) {
    loaded = cancelledLoad();
  }
}
