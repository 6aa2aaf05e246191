#include "platform/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileText.h"

namespace {

constexpr size_t kSniffBytes = 512;
constexpr size_t kMemberHeadBytes = size_t{64} << 10;
constexpr size_t kBlockBytes = size_t{64} << 10;
// Expanded data is made on a thread of its own a piece at a time, at most
// this many pieces ahead of the reader, so that expanding and parsing
// overlap.
constexpr size_t kAheadPieceBytes = size_t{1} << 20;
constexpr size_t kAheadPieces = 3;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string megabytesText(size_t bytes) {
  return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace

PackedKind packedKindOf(std::string_view head) {
  using namespace std::string_view_literals;
  if (startsWith(head, "\x1f\x8b"sv)) return PackedKind::Gzip;
  if (startsWith(head, "BZh"sv) && head.size() > 3 && head[3] >= '1' && head[3] <= '9') {
    return PackedKind::Bzip2;
  }
  if (startsWith(head, "\xfd" "7zXZ\x00"sv)) return PackedKind::Xz;
  if (startsWith(head, "\x28\xb5\x2f\xfd"sv)) return PackedKind::Zstd;
  if (startsWith(head, "PK\x03\x04"sv) || startsWith(head, "PK\x05\x06"sv)) return PackedKind::Zip;
  if (head.size() >= 262 && head.substr(257, 5) == "ustar"sv) return PackedKind::Tar;
  return PackedKind::Plain;
}

std::string_view packedKindName(PackedKind kind) {
  switch (kind) {
    case PackedKind::Gzip: return "gzip";
    case PackedKind::Bzip2: return "bzip2";
    case PackedKind::Xz: return "xz";
    case PackedKind::Zstd: return "zstd";
    case PackedKind::Zip: return "zip";
    case PackedKind::Tar: return "tar";
    case PackedKind::Plain: break;
  }
  return "";
}

// The bytes of the file as they lie on disk (or in memory): read, and for a
// regular file moved about in (zip's directory stands at its end).
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual long readRaw(char* into, size_t size, std::string& error) = 0;
  // At an offset, leaving the position as it is; only where seekable().
  virtual long readRawAt(char* into, size_t size, uint64_t offset, std::string& error) const = 0;
  virtual bool seekable() const = 0;
  // The new offset, or -1.
  virtual int64_t seekRaw(int64_t offset, int whence) = 0;
  virtual uint64_t size() const = 0;
};

namespace {

class FileSource : public ArchiveSource {
 public:
  explicit FileSource(OpenedFile file) : file_(std::move(file)) {
    struct stat info{};
    seekable_ = ::fstat(file_.fd(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::lseek(file_.fd(), 0, SEEK_CUR) >= 0;
  }
  long readRaw(char* into, size_t size, std::string& error) override {
    return readSome(file_.fd(), into, size, error);
  }
  long readRawAt(char* into, size_t size, uint64_t offset, std::string& error) const override {
    for (;;) {
      const ssize_t got = ::pread(file_.fd(), into, size, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<long>(got);
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return -1;
    }
  }
  bool seekable() const override { return seekable_; }
  int64_t seekRaw(int64_t offset, int whence) override {
    return seekable_ ? static_cast<int64_t>(::lseek(file_.fd(), offset, whence)) : -1;
  }
  uint64_t size() const override { return file_.size(); }

 private:
  OpenedFile file_;
  bool seekable_ = false;
};

class BytesSource : public ArchiveSource {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  long readRaw(char* into, size_t size, std::string&) override {
    const size_t count = std::min(size, bytes_.size() - at_);
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<long>(count);
  }
  long readRawAt(char* into, size_t size, uint64_t offset, std::string&) const override {
    if (offset >= bytes_.size()) return 0;
    const size_t count = std::min<size_t>(size, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(into, bytes_.data() + offset, count);
    return static_cast<long>(count);
  }
  bool seekable() const override { return true; }
  int64_t seekRaw(int64_t offset, int whence) override {
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(at_)
                                              : static_cast<int64_t>(bytes_.size());
    const int64_t to = base + offset;
    if (to < 0) return -1;
    at_ = std::min(static_cast<size_t>(to), bytes_.size());
    return static_cast<int64_t>(at_);
  }
  uint64_t size() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<struct archive, ArchiveDeleter>;

}  // namespace

struct ArchiveReader::State {
  std::unique_ptr<ArchiveSource> source;
  size_t limit = 0;
  PackedKind kind = PackedKind::Plain;
  std::string member;

  // Bytes read ahead that the next reads hand out first: the sniffed start
  // of a plain file or of a pipe, and the head of a member looked at.
  std::string pending;
  size_t pendingAt = 0;
  // Where the start of the raw file stands for libarchive: the sniffed
  // bytes of a pipe are handed to it before any more is read.
  std::string rawPending;
  size_t rawPendingAt = 0;

  ArchiveHandle archive;
  std::vector<char> block;
  uint64_t consumed = 0;  // raw bytes taken (the offset, for a regular file)
  uint64_t expanded = 0;  // data bytes handed out
  bool ended = false;     // nothing is left to read

  // The expanding thread and the pieces it has made that are not yet handed
  // out. A piece ends with the data's end (`last`, no bytes after them) or
  // a failure (`failed`), after its bytes.
  struct Piece {
    std::vector<char> bytes;
    uint64_t consumed = 0;  // raw bytes taken once the piece was made
    bool last = false;
    bool failed = false;
    bool outOfMemory = false;  // the failure was running out of memory
    std::string error;
  };
  std::thread ahead;
  std::mutex aheadMutex;
  std::condition_variable aheadChanged;
  std::deque<Piece> made;  // guarded by aheadMutex
  bool stopAhead = false;  // guarded by aheadMutex
  // The reader's side: the piece being handed out, how far, and the raw
  // bytes behind what was handed out.
  Piece handing;
  size_t handingAt = 0;
  bool handingValid = false;
  uint64_t consumedHandedOut = 0;

  ~State() { stopReadingAhead(); }

  void stopReadingAhead() {
    if (!ahead.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(aheadMutex);
      stopAhead = true;
    }
    aheadChanged.notify_all();
    ahead.join();
  }

  static la_ssize_t readCallback(struct archive* a, void* self, const void** buffer) {
    State& state = *static_cast<State*>(self);
    if (state.rawPendingAt < state.rawPending.size()) {
      *buffer = state.rawPending.data() + state.rawPendingAt;
      const size_t count = state.rawPending.size() - state.rawPendingAt;
      state.rawPendingAt = state.rawPending.size();
      state.consumed += count;
      return static_cast<la_ssize_t>(count);
    }
    state.block.resize(kBlockBytes);
    std::string error;
    const long got = state.source->readRaw(state.block.data(), state.block.size(), error);
    if (got < 0) {
      archive_set_error(a, EIO, "%s", error.c_str());
      return -1;
    }
    state.consumed += static_cast<uint64_t>(got);
    *buffer = state.block.data();
    return got;
  }
  static la_int64_t seekCallback(struct archive*, void* self, la_int64_t offset, int whence) {
    State& state = *static_cast<State*>(self);
    const int64_t at = state.source->seekRaw(offset, whence);
    if (at < 0) return ARCHIVE_FATAL;
    state.consumed = static_cast<uint64_t>(at);
    return at;
  }
  static la_int64_t skipCallback(struct archive*, void* self, la_int64_t request) {
    State& state = *static_cast<State*>(self);
    if (!state.source->seekable() || request <= 0) return 0;
    const int64_t from = state.source->seekRaw(0, SEEK_CUR);
    if (from < 0) return 0;
    const int64_t end = static_cast<int64_t>(state.source->size());
    const int64_t step = std::min<int64_t>(request, std::max<int64_t>(end - from, 0));
    const int64_t at = state.source->seekRaw(from + step, SEEK_SET);
    if (at < 0) return 0;
    state.consumed = static_cast<uint64_t>(at);
    return at - from;
  }

  // A new libarchive reader over the file from its start; the reason when
  // the file is none it reads.
  std::string openArchive() {
    archive.reset(archive_read_new());
    if (!archive) return "out of memory";
    struct archive* a = archive.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_raw(a);
    archive_read_support_format_empty(a);
    archive_read_set_callback_data(a, this);
    archive_read_set_read_callback(a, &State::readCallback);
    archive_read_set_skip_callback(a, &State::skipCallback);
    if (source->seekable()) {
      archive_read_set_seek_callback(a, &State::seekCallback);
      if (source->seekRaw(0, SEEK_SET) != 0) return std::strerror(errno);
      rawPending.clear();
      rawPendingAt = 0;
      consumed = 0;
    } else {
      rawPendingAt = 0;
    }
    if (archive_read_open1(a) != ARCHIVE_OK) return expandError();
    return {};
  }

  std::string lastError(const char* fallback) const {
    const char* text = archive ? archive_error_string(archive.get()) : nullptr;
    return text && *text ? std::string(text) : std::string(fallback);
  }

  std::string expandError() const {
    return "cannot expand the " + std::string(packedKindName(kind)) +
           " data: " + lastError("it is corrupt");
  }

  // Reads up to `size` data bytes of the entry at hand.
  long readEntry(char* into, size_t size, std::string& error) {
    for (;;) {
      const la_ssize_t got = archive_read_data(archive.get(), into, size);
      if (got >= 0) return static_cast<long>(got);
      if (got == ARCHIVE_RETRY) continue;
      error = expandError();
      return -1;
    }
  }
};

ArchiveReader::ArchiveReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ArchiveReader::ArchiveReader(ArchiveReader&&) noexcept = default;
ArchiveReader& ArchiveReader::operator=(ArchiveReader&&) noexcept = default;
ArchiveReader::~ArchiveReader() = default;

ArchiveReader::Opening ArchiveReader::open(const std::string& path, size_t limit,
                                           const MemberTest& recognises,
                                           const std::function<bool()>& stop) {
  FileOpening opening = openFileForReading(path, limit);
  if (!opening.file.isOpen()) return Opening{nullptr, std::move(opening.error)};
  return openSource(std::make_unique<FileSource>(std::move(opening.file)), limit, recognises,
                    stop);
}

ArchiveReader::Opening ArchiveReader::openBytes(std::string_view bytes, size_t limit,
                                                const MemberTest& recognises,
                                                const std::function<bool()>& stop) {
  return openSource(std::make_unique<BytesSource>(bytes), limit, recognises, stop);
}

namespace {

// A member's first bytes as a reader would judge them: whole lines only,
// unless the member ends within them.
std::string_view wholeLines(std::string_view head, bool whole) {
  if (whole) return head;
  const size_t feed = head.rfind('\n');
  return feed == std::string_view::npos ? head : head.substr(0, feed + 1);
}

std::string_view baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ArchiveReader::Opening ArchiveReader::openSource(std::unique_ptr<ArchiveSource> source,
                                                 size_t limit, const MemberTest& recognises,
                                                 const std::function<bool()>& stop) {
  auto state = std::make_unique<State>();
  state->source = std::move(source);
  state->limit = limit;
  auto refused = [](std::string why) { return Opening{nullptr, std::move(why)}; };

  // The first bytes say what the file is.
  std::string head(kSniffBytes, '\0');
  size_t got = 0;
  while (got < head.size()) {
    std::string error;
    const long n = state->source->readRaw(head.data() + got, head.size() - got, error);
    if (n < 0) return refused(error);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  state->kind = packedKindOf(head);
  if (state->kind == PackedKind::Plain) {
    state->consumed = got;
    state->pending = std::move(head);
    return Opening{std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state))), {}};
  }
  state->rawPending = std::move(head);

  if (std::string why = state->openArchive(); !why.empty()) return refused(why);
  struct archive* a = state->archive.get();
  struct archive_entry* entry = nullptr;
  int status = archive_read_next_header(a, &entry);
  if (status == ARCHIVE_EOF) {
    if (state->kind == PackedKind::Zip || state->kind == PackedKind::Tar) {
      return refused(std::string(packedKindName(state->kind)) + " archive holds no file");
    }
    // A compressed stream of nothing (or an empty tar in it): no bytes.
    state->ended = true;
    return Opening{std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state))), {}};
  }
  if (status < ARCHIVE_WARN) return refused(state->expandError());
  if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
    // A compressed stream of one file: the data itself.
    return Opening{std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state))), {}};
  }

  // An archive: look through the members for the data file.
  struct Candidate {
    size_t index = 0;
    uint64_t size = 0;
    std::string name;
  };
  std::optional<Candidate> largest;
  std::vector<std::string> passed;  // members not taken, and why, for the reason
  size_t members = 0;
  std::string headBytes(kMemberHeadBytes, '\0');
  for (size_t index = 0;; ++index) {
    if (index > 0) {
      status = archive_read_next_header(a, &entry);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN) return refused(state->expandError());
    }
    if (stop && stop()) return refused("stopped");
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    ++members;
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    if (archive_entry_is_encrypted(entry)) {
      if (passed.size() < 4) passed.push_back(name + " is encrypted");
      if (startsWith(baseName(name), "out.")) {
        return refused("the member " + name + " is encrypted; encrypted archives are not read");
      }
      continue;
    }
    const bool konect = startsWith(baseName(name), "out.");
    // The member's first bytes: is it data, or an archive itself?
    size_t have = 0;
    bool ended = false;
    while (have < headBytes.size()) {
      std::string error;
      const long n = state->readEntry(headBytes.data() + have, headBytes.size() - have, error);
      if (n < 0) return refused("the member " + name + " cannot be read: " + error);
      if (n == 0) {
        ended = true;
        break;
      }
      have += static_cast<size_t>(n);
    }
    const std::string_view memberHead(headBytes.data(), have);
    const PackedKind inner = packedKindOf(memberHead);
    if (inner != PackedKind::Plain) {
      if (passed.size() < 4) {
        passed.push_back(name + " is itself " + std::string(packedKindName(inner)) +
                         " (one level is read)");
      }
      continue;
    }
    const bool taken = konect || (recognises && recognises(wholeLines(memberHead, ended)));
    if (!taken) {
      if (passed.size() < 4) passed.push_back(name + " holds no data set");
      continue;
    }
    const uint64_t size = archive_entry_size_is_set(entry)
                              ? static_cast<uint64_t>(archive_entry_size(entry))
                              : static_cast<uint64_t>(have);
    if (konect || !state->source->seekable()) {
      // Read from here on: its head is handed out first.
      state->member = name;
      state->pending.assign(memberHead);
      state->expanded = have;
      if (state->expanded > limit) {
        return refused("the member " + name + " expands beyond the read limit of " +
                       megabytesText(limit));
      }
      return Opening{std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state))), {}};
    }
    if (!largest || size > largest->size) largest = Candidate{index, size, name};
  }

  if (!largest) {
    std::string why = std::string(packedKindName(state->kind)) + " archive ";
    if (members == 0) return refused(why + "holds no file");
    why += "holds no member with a data set in it (" + std::to_string(members) +
           (members == 1 ? " file: " : " files: ");
    for (size_t i = 0; i < passed.size(); ++i) why += (i ? "; " : "") + passed[i];
    if (members > passed.size()) why += "; …";
    return refused(why + ")");
  }

  // Back to the start and on to the member chosen.
  if (std::string why = state->openArchive(); !why.empty()) return refused(why);
  a = state->archive.get();
  for (size_t index = 0; index <= largest->index; ++index) {
    status = archive_read_next_header(a, &entry);
    if (status < ARCHIVE_WARN || status == ARCHIVE_EOF) {
      return refused(state->lastError("the archive changed while it was read"));
    }
  }
  state->member = largest->name;
  return Opening{std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state))), {}};
}

long ArchiveReader::read(char* into, size_t size, std::string& error) {
  State& state = *state_;
  if (!state.archive) return readExpanded(into, size, error);
  if (!state.ahead.joinable() && !state.handingValid) startReadingAhead();
  size_t count = 0;
  while (count < size) {
    if (!state.handingValid) {
      std::unique_lock<std::mutex> lock(state.aheadMutex);
      // Waits only while nothing has been handed out by this call.
      if (state.made.empty() && count > 0) break;
      state.aheadChanged.wait(lock, [&state] { return !state.made.empty(); });
      state.handing = std::move(state.made.front());
      state.made.pop_front();
      lock.unlock();
      state.aheadChanged.notify_all();
      state.handingAt = 0;
      state.handingValid = true;
    }
    State::Piece& piece = state.handing;
    const size_t take = std::min(size - count, piece.bytes.size() - state.handingAt);
    std::memcpy(into + count, piece.bytes.data() + state.handingAt, take);
    state.handingAt += take;
    count += take;
    if (state.handingAt < piece.bytes.size()) break;
    state.consumedHandedOut = piece.consumed;
    if (piece.last || piece.failed) {
      // The end or the failure stays, for this read when no byte is in it
      // and for every later read.
      if (count > 0) break;
      if (piece.outOfMemory) throw std::bad_alloc();
      if (piece.failed) {
        error = piece.error;
        return -1;
      }
      return 0;
    }
    state.handingValid = false;
  }
  return static_cast<long>(count);
}

void ArchiveReader::startReadingAhead() {
  State& state = *state_;
  state.ahead = std::thread([&state] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(state.aheadMutex);
        state.aheadChanged.wait(
            lock, [&state] { return state.stopAhead || state.made.size() < kAheadPieces; });
        if (state.stopAhead) return;
      }
      State::Piece piece;
      try {
        piece.bytes.resize(kAheadPieceBytes);
        size_t filled = 0;
        while (filled < piece.bytes.size()) {
          const long got = readExpandedOf(state, piece.bytes.data() + filled,
                                          piece.bytes.size() - filled, piece.error);
          if (got < 0) piece.failed = true;
          if (got <= 0) {
            piece.last = got == 0;
            break;
          }
          filled += static_cast<size_t>(got);
        }
        piece.bytes.resize(filled);
      } catch (const std::bad_alloc&) {
        piece.bytes = std::vector<char>();
        piece.failed = true;
        piece.outOfMemory = true;
      }
      piece.consumed = state.consumed;
      const bool end = piece.last || piece.failed;
      {
        std::lock_guard<std::mutex> lock(state.aheadMutex);
        state.made.push_back(std::move(piece));
      }
      state.aheadChanged.notify_all();
      if (end) return;
    }
  });
}

long ArchiveReader::readExpanded(char* into, size_t size, std::string& error) {
  return readExpandedOf(*state_, into, size, error);
}

long ArchiveReader::readExpandedOf(State& state, char* into, size_t size, std::string& error) {
  if (state.pendingAt < state.pending.size()) {
    const size_t count = std::min(size, state.pending.size() - state.pendingAt);
    std::memcpy(into, state.pending.data() + state.pendingAt, count);
    state.pendingAt += count;
    if (state.pendingAt == state.pending.size()) {
      state.pending = std::string();
      state.pendingAt = 0;
    }
    return static_cast<long>(count);
  }
  long got;
  if (state.ended) return 0;
  if (!state.archive) {
    got = state.source->readRaw(into, size, error);
    if (got > 0) state.consumed += static_cast<uint64_t>(got);
    return got;
  }
  // No more than one byte past the limit is asked for: that byte shows the
  // data goes on beyond it.
  const uint64_t left = state.expanded <= state.limit ? state.limit - state.expanded : 0;
  const size_t asked = left < size ? static_cast<size_t>(left) + 1 : size;
  got = state.readEntry(into, asked, error);
  if (got < 0) return got;
  state.expanded += static_cast<uint64_t>(got);
  if (state.expanded > state.limit) {
    error = "it expands beyond the read limit of " + megabytesText(state.limit);
    return -1;
  }
  return got;
}

bool ArchiveReader::readsAt() const {
  const State& state = *state_;
  return !state.archive && !state.ended && state.pendingAt >= state.pending.size() &&
         state.source->seekable();
}

long ArchiveReader::readAt(char* into, size_t size, uint64_t offset, std::string& error) const {
  if (!readsAt()) {
    error = "the file cannot be read at a place of its own";
    return -1;
  }
  return state_->source->readRawAt(into, size, offset, error);
}

void ArchiveReader::skip(uint64_t count) {
  State& state = *state_;
  if (!readsAt() || count == 0) return;
  state.source->seekRaw(static_cast<int64_t>(count), SEEK_CUR);
  state.consumed += count;
}

uint64_t ArchiveReader::bytesConsumed() const {
  // While the expanding thread runs, the raw bytes behind the data handed
  // out so far.
  return state_->archive ? state_->consumedHandedOut : state_->consumed;
}
uint64_t ArchiveReader::fileSize() const { return state_->source->size(); }
const std::string& ArchiveReader::member() const { return state_->member; }
PackedKind ArchiveReader::kind() const { return state_->kind; }
