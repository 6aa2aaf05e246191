#include "model/DataSetLoad.h"

#include <new>

#include "platform/FileText.h"

LoadedDataSet loadDataSet(const std::string& path, size_t readLimit, LoadControl& control,
                          const ReadOptions& options) {
  LoadedDataSet result;
  if (control.cancelled()) {
    result.cancelled = true;
    return result;
  }
  // The text goes once the records are out of it: the edges are then put
  // into the store without it beside them.
  FileText file = readFileText(path, readLimit);
  if (!file.text) {
    result.readError = std::move(file.error);
    return result;
  }
  control.setBytesTotal(file.text->size());
  control.setBytesRead(file.text->size());
  if (control.cancelled()) {
    result.cancelled = true;
    return result;
  }
  try {
    result.records = parseRecords(*file.text, options);
  } catch (const std::bad_alloc&) {
    result.readError = "too large to read into memory";
    return result;
  }
  control.setRecordsTaken(result.records.edges.size());
  if (control.cancelled()) result = LoadedDataSet{true, {}, {}};
  return result;
}
