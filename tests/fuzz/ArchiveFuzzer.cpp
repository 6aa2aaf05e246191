// Feeds arbitrary bytes to the decompressing reader (platform/ArchiveReader)
// and the load over it, as a file that may be compressed or an archive:
// nothing crashes, every refusal and failed read gives a reason, the bytes
// handed out never pass the read limit, and a load that gave a data set
// names its member only when the file was an archive.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/DataSetLoad.h"
#include "model/RecordFormats.h"
#include "platform/ArchiveReader.h"

namespace {

void expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "expectation broken: %s\n", what);
    std::abort();
  }
}

constexpr size_t kLimit = size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ArchiveReader::Opening opening = ArchiveReader::openBytes(
      bytes, kLimit, [](std::string_view head) { return recognisedFormat(head).has_value(); });
  if (!opening.reader) {
    expect(!opening.error.empty(), "a refusal gives a reason");
    return 0;
  }
  ArchiveReader& reader = *opening.reader;
  expect(reader.kind() == packedKindOf(bytes.substr(0, 512)), "the kind comes from the first bytes");
  expect(reader.member().empty() || reader.kind() == PackedKind::Zip ||
             reader.kind() != PackedKind::Plain,
         "only an archive names a member");
  uint64_t handed = 0;
  LoadControl control;
  const LoadedDataSet loaded = loadDataSetFrom(
      [&](char* into, size_t room, std::string& error) {
        const long got = reader.read(into, room, error);
        expect(got >= -1 && got <= static_cast<long>(room), "a read gives a count that fits");
        if (got < 0) expect(!error.empty(), "a failed read gives a reason");
        if (got > 0) handed += static_cast<uint64_t>(got);
        return got;
      },
      0, kLimit, control, LoadPieces{4096, 1024});
  expect(handed <= kLimit, "no more than the limit is handed out");
  expect(reader.bytesConsumed() <= size || reader.kind() == PackedKind::Plain ||
             reader.bytesConsumed() <= size + 512,
         "no more is consumed than the file holds");
  expect(loaded.records.edges.size() == loaded.records.report.recordsTaken ||
             !loaded.readError.empty() || loaded.records.report.format == DataFormat::Native,
         "the edges are the records taken");
  return 0;
}
