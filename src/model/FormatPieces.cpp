// FormatRecordReading's reading in pieces side by side (model/RecordParser.h).
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/CsvCuts.h"
#include "model/PageTouch.h"
#include "model/PieceNames.h"
#include "model/RecordParser.h"
#include "model/WorkerPool.h"

// What one piece gave: its records between ids of its own names, its
// groups numbered among its own group names, and its reader's report.
struct FormatRecordReading::PieceSink : RecordSink {
  PieceSink() : builder(-std::numeric_limits<double>::infinity()) {}

  void record(double time, std::string_view source, std::string_view target) override {
    builder.add(time, source, target);
  }
  void recordGrouped(double time, std::string_view source, std::string_view target,
                     std::string_view sourceGroup, std::string_view targetGroup) override {
    builder.add(time, source, target);
    // The source's group is numbered before the target's, as the builder
    // of one pass numbers them.
    const int32_t sourceNumber = groupNumber(sourceGroup);
    const int32_t targetNumber = groupNumber(targetGroup);
    if (sourceNumber >= 0 || targetNumber >= 0) {
      grouped.push_back({builder.edgeCount() - 1, sourceNumber, targetNumber});
    }
  }
  void sawDateTime() override { dateTimes = true; }

  // -1 for no group.
  int32_t groupNumber(std::string_view name) {
    if (name.empty()) return -1;
    const auto [at, added] =
        groupNumbers.try_emplace(std::string(name), static_cast<int32_t>(groupNames.size()));
    if (added) groupNames.emplace_back(name);
    return at->second;
  }

  RecordBuilder builder;
  struct Grouped {
    size_t edge;
    int32_t source, target;  // the piece's group numbers, -1 for none
  };
  std::vector<Grouped> grouped;
  std::vector<std::string> groupNames;  // by the piece's number
  std::unordered_map<std::string, int32_t> groupNumbers;
  bool dateTimes = false;
  size_t lineFeeds = 0;
  std::unique_ptr<PieceReading> reader;
};

bool FormatRecordReading::readsPieces() const {
  if (!columnError_.empty()) return false;
  // A reader that can hand on makes one; it is not kept.
  struct Nothing : RecordSink {
    void record(double, std::string_view, std::string_view) override {}
  } nothing;
  return reading_->pieceReader(nothing) != nullptr;
}

std::vector<size_t> FormatRecordReading::pieceEnds(std::string_view text, bool atEnd,
                                                   size_t pieceBytes, WorkerPool& pool) const {
  pieceBytes = std::max<size_t>(pieceBytes, 1);
  size_t limit = text.size();
  if (!atEnd) {
    const size_t feed = text.rfind('\n');
    limit = feed == std::string_view::npos ? 0 : feed + 1;
  }
  // Spans of about pieceBytes, each ending after a line feed (the last, at
  // the end, wherever the text ends).
  std::vector<size_t> spans;
  for (size_t at = 0; at < limit;) {
    size_t end = limit;
    if (limit - at > pieceBytes) {
      const size_t feed = text.find('\n', at + pieceBytes - 1);
      if (feed != std::string_view::npos) end = std::min(feed + 1, limit);
    }
    spans.push_back(end);
    at = end;
  }
  const std::optional<char> separator = reading_->quotingSeparator();
  if (!separator || spans.empty()) return spans;

  // Each span followed from both states it may begin in, side by side;
  // then the state each really begins in, from the start.
  const size_t count = spans.size();
  std::vector<uint8_t> quotedAfter[2] = {std::vector<uint8_t>(count), std::vector<uint8_t>(count)};
  pool.run(static_cast<unsigned>(count), [&](unsigned i) {
    const size_t start = i == 0 ? 0 : spans[i - 1];
    const std::string_view span = text.substr(start, spans[i] - start);
    quotedAfter[0][i] = csvQuotedAfter(span, *separator, false);
    quotedAfter[1][i] = csvQuotedAfter(span, *separator, true);
  });
  std::vector<size_t> ends;
  bool quoted = false;
  for (size_t i = 0; i < count; ++i) {
    quoted = quotedAfter[quoted ? 1 : 0][i] != 0;
    if (!quoted || (atEnd && i + 1 == count)) ends.push_back(spans[i]);
  }
  return ends;
}

bool FormatRecordReading::readPieces(std::string_view text, const std::vector<size_t>& ends,
                                     bool atEnd, WorkerPool& pool, PieceNames& merger,
                                     const std::function<bool()>& cancelled) {
  const size_t count = ends.size();
  if (count == 0) return !cancelled();
  auto pieceOf = [&](size_t i) {
    const size_t start = i == 0 ? 0 : ends[i - 1];
    return text.substr(start, ends[i] - start);
  };
  std::vector<std::unique_ptr<PieceSink>> pieces(count);
  for (size_t i = 0; i < count; ++i) {
    pieces[i] = std::make_unique<PieceSink>();
    pieces[i]->reader = reading_->pieceReader(*pieces[i]);
  }
  pool.run(static_cast<unsigned>(count), [&](unsigned i) {
    if (cancelled()) return;
    PieceSink& piece = *pieces[i];
    const std::string_view bytes = pieceOf(i);
    piece.reader->read(bytes, atEnd && i + 1 == count);
    piece.lineFeeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  });
  if (cancelled()) return false;

  PieceReport& report = reading_->report();
  std::vector<PieceNames::Piece> parts;
  size_t added = 0;
  for (size_t i = 0; i < count; ++i) {
    PieceSink& piece = *pieces[i];
    report.takePiece(piece.reader->report(), pieceOf(i), piece.lineFeeds);
    parts.push_back({&piece.builder.names(), &piece.builder.edges()});
    added += piece.builder.edgeCount();
    if (piece.builder.edgeCount() > 0) {
      builder_.noteTimes(piece.builder.leastTime(), piece.builder.mostTime());
    }
    if (piece.dateTimes) sawDateTimes();
  }
  std::vector<RecordEdge>& edges = builder_.edges();
  const size_t before = edges.size();
  if (edges.capacity() >= before + added) {
    touchPages(edges.data() + before, added * sizeof(RecordEdge), pool);
  }
  edges.resize(before + added);
  merger.merge(parts, builder_.names(), edges.data() + before, pool);

  // The groups, in record order: the pieces' group names numbered as one
  // table meeting them in turn numbers them.
  size_t base = before;
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < count; ++i) {
    PieceSink& piece = *pieces[i];
    if (!piece.grouped.empty()) {
      numbers.clear();
      for (const std::string& name : piece.groupNames) {
        numbers.push_back(builder_.nodeTable().groupIndex(name));
      }
      for (const PieceSink::Grouped& one : piece.grouped) {
        const RecordEdge& edge = edges[base + one.edge];
        if (one.source >= 0) builder_.groupNode(edge.source, numbers[static_cast<size_t>(one.source)]);
        if (one.target >= 0) builder_.groupNode(edge.target, numbers[static_cast<size_t>(one.target)]);
      }
    }
    base += piece.builder.edgeCount();
  }
  return true;
}
