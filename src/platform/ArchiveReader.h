#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A data file as the collections hand it out: plain, a compressed stream
// (gzip, bzip2, xz, zstd) or an archive (tar, plain or compressed, and zip)
// holding the data file among others. What it is comes from its first bytes,
// never from its name. Compressed bytes are expanded as they are read, a
// piece at a time, through libarchive; a plain file is read as it is.

// What the first bytes of a file or member say it is.
enum class PackedKind { Plain, Gzip, Bzip2, Xz, Zstd, Zip, Tar };

// From the first bytes (as many as there are, up to 512 for tar's mark).
PackedKind packedKindOf(std::string_view head);
// "gzip", "bzip2", "xz", "zstd", "zip", "tar"; empty for Plain.
std::string_view packedKindName(PackedKind kind);

// Whether a member's first bytes (up to 64 KiB of them, cut at a line end)
// hold a data set that some reader recognises; the loader gives one.
using MemberTest = std::function<bool(std::string_view head)>;

// Where the bytes of the file come from: the opened file, or bytes in memory
// (tests and the fuzzer).
class ArchiveSource;

class ArchiveReader {
 public:
  struct Opening;

  // Opens the file at `path` as openFileForReading opens it (the same files
  // refused for the same reasons, `limit` the largest file taken) and, for
  // an archive, chooses its member: the first regular member whose file
  // name begins with "out." (KONECT's data file), else the largest one that
  // `recognises` takes, else none (the archive is refused). Members that
  // are archives or compressed streams themselves are not opened (one
  // level is read); an encrypted member is refused. `stop` is asked now and
  // then while the members are looked through; it gives up when it holds.
  // Of a pipe, whose bytes cannot be read twice, the first member that
  // qualifies is taken.
  static Opening open(const std::string& path, size_t limit, const MemberTest& recognises,
                      const std::function<bool()>& stop = {});
  // The same over bytes in memory, which must outlive the reader.
  static Opening openBytes(std::string_view bytes, size_t limit, const MemberTest& recognises,
                           const std::function<bool()>& stop = {});

  ArchiveReader(ArchiveReader&&) noexcept;
  ArchiveReader& operator=(ArchiveReader&&) noexcept;
  ~ArchiveReader();

  // Up to `size` bytes of the data (expanded) into `into`: the count, 0 at
  // the end, or -1 with the reason in `error` (a stream cut short, a corrupt
  // block, or more than `limit` bytes expanded: a small file that expands
  // beyond what can be held is refused once it passes the limit). A
  // compressed file is expanded on a thread of its own, started by the first
  // read, a few MiB ahead of the reads; the reader's end stops it.
  // Running out of memory there throws std::bad_alloc here.
  long read(char* into, size_t size, std::string& error);

  // Whether readAt() can read: a plain regular file (or bytes in memory)
  // whose first bytes, read ahead to tell what it is, are handed out.
  bool readsAt() const;
  // Up to `size` bytes of the data at `offset` (where read() counts it
  // from) into `into`, without moving read() on: the count, 0 past the
  // end, or -1 with the reason. Safe on several threads at once.
  long readAt(char* into, size_t size, uint64_t offset, std::string& error) const;
  // Moves read() on past `count` bytes, read with readAt().
  void skip(uint64_t count);

  // Bytes of the file itself taken so far (compressed ones, for a
  // compressed file), and its size (0 when unknown, as for a pipe).
  uint64_t bytesConsumed() const;
  uint64_t fileSize() const;
  // The member read ("ucsocial/out.ucsocial"); empty when the file is no
  // archive.
  const std::string& member() const;
  PackedKind kind() const;

 private:
  struct State;
  explicit ArchiveReader(std::unique_ptr<State> state);
  // The data as it comes, on the thread that asks (a plain file), or on
  // the expanding thread (a compressed one).
  long readExpanded(char* into, size_t size, std::string& error);
  static long readExpandedOf(State& state, char* into, size_t size, std::string& error);
  void startReadingAhead();
  static Opening openSource(std::unique_ptr<ArchiveSource> source, size_t limit,
                            const MemberTest& recognises, const std::function<bool()>& stop);
  std::unique_ptr<State> state_;
};

struct ArchiveReader::Opening {
  std::unique_ptr<ArchiveReader> reader;  // null when the file gives no data
  std::string error;                      // why, for a person to read
};
