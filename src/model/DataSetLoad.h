#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/EdgeStore.h"
#include "model/Node.h"
#include "model/RecordParser.h"

class WorkerPool;

// The one way a data set comes into a model: readDataSet reads and parses
// the file and prepares what the install needs (on any thread, so that a
// program can do it on a thread of its own while the model it will replace
// goes on being shown and played), then DynamicNetwork::installLoaded puts
// it into the model in one step, on the model's own thread, and works out
// what the load came to (model/LoadOutcome.h). setPath, the window's
// background load and the recorder all go this way. Nothing here touches a
// model.

// Shared between the thread that loads and the one that watches: progress
// to read at any time, and a request to stop.
class LoadControl {
 public:
  // Asks the load to stop as soon as it can; it then ends cancelled.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Bytes of the file read so far, and its size (0 while unknown, and for
  // a pipe); records taken so far.
  uint64_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
  uint64_t bytesTotal() const { return bytesTotal_.load(std::memory_order_relaxed); }
  uint64_t recordsTaken() const { return recordsTaken_.load(std::memory_order_relaxed); }

  void setBytesRead(uint64_t bytes) {
    bytesRead_.store(bytes, std::memory_order_relaxed);
    noteProgress();
  }
  void setBytesTotal(uint64_t bytes) { bytesTotal_.store(bytes, std::memory_order_relaxed); }
  void setRecordsTaken(uint64_t records) {
    recordsTaken_.store(records, std::memory_order_relaxed);
    noteProgress();
  }

  // Called on the loading thread as the load moves on, at most once in
  // `interval` (the watcher then reads the progress above). Set before the
  // load starts.
  void setProgressListener(std::function<void()> listener,
                           std::chrono::steady_clock::duration interval = std::chrono::milliseconds(15)) {
    listener_ = std::move(listener);
    interval_ = interval;
    lastNoted_ = std::chrono::steady_clock::now();
  }

 private:
  void noteProgress() {
    if (!listener_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastNoted_ < interval_) return;
    lastNoted_ = now;
    listener_();
  }

  std::atomic<bool> cancelled_{false};
  std::atomic<uint64_t> bytesRead_{0};
  std::atomic<uint64_t> bytesTotal_{0};
  std::atomic<uint64_t> recordsTaken_{0};
  // Touched by the loading thread alone, once the load runs.
  std::function<void()> listener_;
  std::chrono::steady_clock::duration interval_{};
  std::chrono::steady_clock::time_point lastNoted_{};
};

// What a load works out where it runs, beside the parsed records, so that
// the install on the model's thread has little left to do: the edge store
// (the records' edges, sorted) and what the model derives from it but the
// node placement. The dump is written by then.
struct PreparedEdges {
  bool ready = false;     // the rest holds; the records' edges are in `store`
  bool tooLarge = false;  // the store could not be made for want of memory
  // The records' edges are in `store` (and the records hold none): a load
  // of the native format packs them there as it reads, prepareInstall
  // moves any others there.
  bool stored = false;
  EdgeStore store;
  EdgeSummary summary;
  // One node for each distinct id, at (0, 0), for the placement to move:
  // made here so that the model's thread only draws their positions.
  std::vector<Node> nodes;
};

// What loading a file gave: a parsed data set, or why the file could not be
// read (readError), or nothing at all when the load was cancelled.
struct LoadedDataSet {
  bool cancelled = false;
  // Empty when the file was read; otherwise the reason, as
  // DynamicNetwork::loadError() gives it.
  std::string readError;
  ParsedRecords records;
  // Made by prepareInstall; installLoaded makes it for a load that has none.
  PreparedEdges prepared;

  // A load given up: nothing to install.
  static LoadedDataSet cancelledLoad();
};

// The whole pipeline up to the install: loadDataSet, then prepareInstall.
// Safe to run on any thread; it reports progress and stops early into
// `control`.
LoadedDataSet readDataSet(const std::string& path, size_t readLimit, LoadControl& control,
                          const ReadOptions& options = {});

// Reads the file at `path` (no more than `readLimit` bytes) and parses it
// as `options` say (parseRecords). Safe to run on any thread; it reports
// progress and stops early into `control`.
//
// A compressed file or an archive is expanded as it is read
// (platform/ArchiveReader.h): of an archive, the member that a format
// recognises is read, and the report names it. Progress counts the bytes of
// the file itself; the read limit holds for the bytes expanded.
//
// The format is chosen (or found from the file's first MiB) before the
// rest is read. The file is read a piece at a time and each piece parsed as
// it comes, so that the text is never held whole beside the edges made from
// it (see LoadPieces). A native file's edges are packed into the edge store
// as they come (`prepared.store`, sorted by time; `records.edges` stays
// empty), so that they are never held as records whole. A file
// that grows or shrinks while it is read is read to the end it has then; one
// replaced under its name is read as it was when it was opened.
LoadedDataSet loadDataSet(const std::string& path, size_t readLimit, LoadControl& control,
                          const ReadOptions& options = {});

// The part of the install that touches no model, done where the load runs:
// the edge store is made from the records' edges and summarized, the nodes
// are made, and the store is written to standard error as update() writes
// it (dumpToStandardError in model/Dump.h, which also decides whether it is
// written at all). A load that could not read its file, or that was
// prepared already, is left as it is. A load cancelled before or while its
// dump is written ends cancelled, the dump stopped after the block being
// written (a whole line last).
void prepareInstall(LoadedDataSet& loaded, const LoadControl& control);

// Where loadDataSetFrom gets its bytes: up to `size` into `into`, giving the
// count, 0 at the end, or -1 with the reason in `error`.
using ReadBytes = std::function<long(char* into, size_t size, std::string& error)>;

// Where loadDataSetFrom may also read the bytes side by side, for a plain
// file: `ready` says whether it can now; `read` reads up to `size` bytes at
// `offset` (where ReadBytes counts from) into `into` without moving
// ReadBytes on, on several threads at once (the count, 0 past the end, or
// -1 with the reason); `skip` then moves ReadBytes on past bytes so read.
struct ReadBytesAt {
  std::function<bool()> ready;
  std::function<long(char* into, size_t size, uint64_t offset, std::string& error)> read;
  std::function<void(uint64_t count)> skip;
};

// How a load cuts its reading: the bytes asked of each read, and about how
// many bytes the parser takes between two looks at progress and cancel (a
// few thousand records). Tests make them small.
//
// A file of the native format is read in rounds, one piece for each of
// the pool's threads, pieces of about `pieceBytes` (times 16 / threads
// with fewer than 8 threads), each piece scanned and its names interned
// apart, then merged in order (model/PieceNames.h): the result is the same
// for any piece size and any count of threads. The pool is the loader's
// own (loadWorkerPool) unless one is given. CSV and edge lists are read
// in steps of `stepBytes` until what is read settles how the rest reads (a
// CSV's header), then, on a pool of three threads or more, in rounds as
// well, cut where a record surely begins (FormatRecordReading::pieceEnds);
// the result is again the one pass's.
struct LoadPieces {
  size_t readBytes = size_t{8} << 20;
  size_t stepBytes = size_t{128} << 10;
  // 2 MiB: every piece's tables are live while a round merges, with the
  // round's text the peak of a big load beside its edges (on the 63 M-record
  // log 4 MiB pieces peaked 160 MiB higher, at about the same speed). A
  // file that one round of pieces twice the size holds is read in pieces
  // twice the size, in one round.
  size_t pieceBytes = size_t{2} << 20;
  WorkerPool* pool = nullptr;
};

// The threads that loads share: one per core this process may run on, at
// most 16; apart from the pool the models' ticks use, so that a load in
// the background does not hold up the model being shown.
WorkerPool& loadWorkerPool();

// loadDataSet's reading and parsing over bytes from `read`; `sizeHint` is
// the number of bytes expected (0 when unknown). A read that fails part way
// ends the load as a file that cannot be read does, with its reason.
// `fileBytesRead`, when given, is the progress in bytes of the file itself,
// where they differ from the bytes read (a compressed file's): progress
// shows it, and the room for the edges is sized from it and `sizeHint`,
// then the file's size. With `readAt`, the bytes of a round up to the size
// hint are read in parts side by side on the pool; a part cut short (the
// file shrank) ends them there, and the reading goes on through `read`.
LoadedDataSet loadDataSetFrom(const ReadBytes& read, uint64_t sizeHint, size_t readLimit,
                              LoadControl& control, LoadPieces pieces = {},
                              const ReadOptions& options = {},
                              const std::function<uint64_t()>& fileBytesRead = {},
                              const ReadBytesAt* readAt = nullptr);

// Where the text can be cut so that reading each side on its own, the later
// side into the same builder, gives what reading it whole gives: the end of
// the second of two lines in a row (blank lines between them aside) that
// each hold three tab-separated fields, each beginning with a character
// that is no white space, the second and third no time stamp in form. The
// first such place at or after `from`; npos when there is none.
size_t recordBoundaryAfter(std::string_view text, size_t from);
