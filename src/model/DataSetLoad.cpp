#include "model/DataSetLoad.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/FileText.h"

namespace {

constexpr const char* kTooLarge = "too large to read into memory";

// The file comes in pieces of this size; a record longer than a piece makes
// the buffer grow until it holds the record whole.
constexpr size_t kPieceBytes = size_t{8} << 20;
// The parser is handed the buffer this much at a time, a few thousand
// records, so that progress shows and a cancel is seen between them.
constexpr size_t kStepBytes = size_t{128} << 10;
// No record of the native form is shorter than this (a time stamp, two
// one-byte names and their separators), so a step takes at most
// kStepBytes / kShortestRecord records.
constexpr size_t kShortestRecord = 23;

LoadedDataSet cancelledLoad() {
  LoadedDataSet cancelled;
  cancelled.cancelled = true;
  return cancelled;
}

LoadedDataSet failedLoad(std::string reason) {
  LoadedDataSet failed;
  failed.readError = std::move(reason);
  return failed;
}

// Keeps the edge array from growing by doubling, which for a large file
// would hold the old array and one twice its size at once near the end:
// the room is sized from the share of the file read so far. Room reserved
// and not yet written costs address space only, no memory.
void makeRoom(RecordBuilder& builder, uint64_t bytesUsed, uint64_t sizeHint) {
  const size_t most = kStepBytes / kShortestRecord + 1;
  if (builder.edgeCapacity() - builder.edgeCount() >= most) return;
  const size_t count = builder.edgeCount();
  size_t expected = count + count / 2 + most;
  if (sizeHint > bytesUsed && bytesUsed > 0 && count > 0) {
    const double perByte = static_cast<double>(count) / static_cast<double>(bytesUsed);
    expected = static_cast<size_t>(perByte * static_cast<double>(sizeHint) * 1.05) + most;
  }
  builder.reserveEdges(std::max(expected, count + most));
}

}  // namespace

LoadedDataSet loadDataSetFrom(const ReadBytes& read, uint64_t sizeHint, size_t readLimit,
                              LoadControl& control) {
  if (control.cancelled()) return cancelledLoad();
  try {
    RecordBuilder builder;
    NativeRecordReader reader(builder);
    size_t capacity = kPieceBytes;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t held = 0;        // bytes in the buffer not yet parsed
    uint64_t bytesRead = 0;
    uint64_t bytesUsed = 0;  // parsed, of bytesRead
    bool atEnd = false;
    std::string error;
    while (!atEnd) {
      if (held == capacity) {
        // One record fills the whole buffer: make room for more of it.
        const size_t larger = capacity * 2;
        std::unique_ptr<char[]> grown(new char[larger]);
        std::memcpy(grown.get(), buffer.get(), held);
        buffer = std::move(grown);
        capacity = larger;
      }
      const long got = read(buffer.get() + held, capacity - held, error);
      if (got < 0) return failedLoad(std::move(error));
      if (got == 0) atEnd = true;
      bytesRead += static_cast<uint64_t>(got);
      if (bytesRead > readLimit) return failedLoad(kTooLarge);
      held += static_cast<size_t>(got);
      control.setBytesRead(bytesRead);

      // Parse what is in, a step at a time; the end of the file is the end
      // of the last step.
      size_t at = 0;
      while (at < held) {
        if (control.cancelled()) return cancelledLoad();
        makeRoom(builder, bytesUsed, sizeHint);
        size_t step = std::min(kStepBytes, held - at);
        bool last = atEnd && at + step == held;
        size_t used = reader.take(std::string_view(buffer.get() + at, step), last);
        if (used == 0 && !last) {
          // A record longer than the step: it goes on past the buffer
          // (read more), or it is read with the rest of the buffer.
          if (at + step == held) break;
          step = held - at;
          last = atEnd;
          used = reader.take(std::string_view(buffer.get() + at, step), last);
          if (used == 0 && !last) break;
        }
        at += used;
        bytesUsed += used;
        control.setRecordsTaken(builder.edgeCount());
        if (last) break;
      }
      std::memmove(buffer.get(), buffer.get() + at, held - at);
      held -= at;
    }
    LoadedDataSet result;
    result.records = builder.finish();
    if (control.cancelled()) return cancelledLoad();
    return result;
  } catch (const std::bad_alloc&) {
    return failedLoad(kTooLarge);
  }
}

LoadedDataSet loadDataSet(const std::string& path, size_t readLimit, LoadControl& control) {
  if (control.cancelled()) return cancelledLoad();
  FileOpening opening = openFileForReading(path, readLimit);
  if (!opening.file.isOpen()) return failedLoad(std::move(opening.error));
  control.setBytesTotal(opening.file.size());
  const int fd = opening.file.fd();
  return loadDataSetFrom(
      [fd](char* into, size_t size, std::string& error) { return readSome(fd, into, size, error); },
      opening.file.size(), readLimit, control);
}
