#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "model/DataSetLoad.h"

// One data set read, parsed and prepared on a thread of its own
// (readDataSet, the pipeline of every load), while the thread that made it
// goes on with its events. Nothing here touches a model: once finished()
// holds, take() gives the result to install on the model's thread.
//
// The two threads share only the load's control (progress and cancel) and
// the result, handed over under a lock. The loading thread says when the
// result is in, and how far it has come, through `finished` and
// `progressed`, which the owner makes post to its own thread (queued
// signals): the owner polls nothing.
class BackgroundLoad {
 public:
  // Reads as the model would with these options (format and zone).
  // `finished` is called on the loading thread once the result can be
  // taken, and `progressed` now and then as the load moves on (at most
  // every 15 ms; bytesRead() and recordsTaken() say how far); neither is
  // called once this object is gone.
  BackgroundLoad(std::string path, size_t readLimit, ReadOptions options = {},
                 std::function<void()> finished = {}, std::function<void()> progressed = {});
  // Cancels the load. A thread that has ended is joined; one still inside
  // a step that does not look at the cancel request is left to end on its
  // own (it holds nothing of this object's owner), so that closing the
  // window never waits for a big file to be parsed.
  ~BackgroundLoad();
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  const std::string& path() const { return path_; }
  void cancel();
  // Whether the thread has given its result.
  bool finished() const;
  // The result, once finished (a cancelled one if taken twice, or when the
  // load was cancelled, even after its thread had finished).
  LoadedDataSet take();

  uint64_t bytesRead() const;
  uint64_t bytesTotal() const;
  uint64_t recordsTaken() const;

  // Loads let go of by their owner that have not ended yet, in the whole
  // process: a program that ends while there are some should end at once
  // (std::_Exit) rather than take its globals down under them.
  static int unfinishedLoads();

 private:
  struct Shared;
  std::string path_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
