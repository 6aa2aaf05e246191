// big_network_run PATH [--ticks N] [--utc] [--window SECONDS] [--from FRACTION]
//
// What the program does with one very big log (gen_big_network writes one
// of the Stack Overflow network's shape: 2.6 M names, 63.5 M records), in
// the steps a user meets, each timed on this machine:
//
//   load    setPath, the dump on standard error discarded (the program's
//           own load; its peak memory is printed beside the file's size);
//   tick    N ticks of the animation clock with the default rule (three
//           steps of 0.1 s of ten or eleven layout steps each, then a jump
//           to the next time stamp), each timed alone: median and largest;
//           with --window, with a time window of that many seconds (one
//           week: 604800), from FRACTION of the time span on (0 by
//           default; 0.75 is where this log is busy);
//   pick    the node under a press (NodePicking) at 200 places: presses on
//           a node and presses on nothing (the whole list is searched);
//   frame   the view's frame of all the nodes and the active edges drawn
//           off screen at 1600 x 1000 and read back (EGL; skipped where
//           there is none), median of 5.
//
// Run with no display: env -u DISPLAY BUILD/bench/bignet/big_network_run PATH --utc

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/AnimationClock.h"
#include "model/DynamicNetwork.h"
#include "model/NodePicking.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ticks run by hand, one at a time.
class HandScheduler : public TickScheduler {
 public:
  TickTimerId scheduleTick(double, std::function<void()> tick) override {
    pending_ = std::move(tick);
    return ++id_;
  }
  void cancelTick(TickTimerId) override { pending_ = nullptr; }
  bool run() {
    if (!pending_) return false;
    std::function<void()> tick = std::move(pending_);
    pending_ = nullptr;
    tick();
    return true;
  }

 private:
  std::function<void()> pending_;
  TickTimerId id_ = 0;
};

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [--ticks N] [--utc]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  int ticks = 40;
  bool utc = false;
  double window = 0.0;
  double from = 0.0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) ticks = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) window = std::atof(argv[++i]);
    if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) from = std::atof(argv[++i]);
    if (std::strcmp(argv[i], "--utc") == 0) utc = true;
  }
  struct stat file{};
  stat(path.c_str(), &file);

  DynamicNetwork model;
  ReadOptions options;
  if (utc) options.zone = TimeZone::utc();
  model.setReadOptions(options);
  const auto loadStart = Clock::now();
  {
    bench::QuietStandardError quiet;
    model.setPath(path);
  }
  const double loadMs = millisecondsSince(loadStart);
  std::printf("load: %.1f s, %d nodes, %d edges, peak %.0f MiB (%.2f x the file's %.0f MiB)\n",
              loadMs / 1000.0, model.nodeCount(), model.edgeCount(), peakMiB(),
              peakMiB() / (static_cast<double>(file.st_size) / 1048576.0),
              static_cast<double>(file.st_size) / 1048576.0);
  if (!model.loadError().empty()) {
    std::printf("load error: %s\n", model.loadError().c_str());
    return 1;
  }

  if (window > 0.0) model.setTimeWindow(window);
  if (from > 0.0) {
    const auto start = Clock::now();
    model.setTime(model.minTime() + from * (model.maxTime() - model.minTime()));
    std::printf("moved to %.2f of the span in %.1f ms (window %.0f s)\n", from, millisecondsSince(start), window);
  }
  HandScheduler scheduler;
  TickCounter counter;
  AnimationClock clock(scheduler, counter);
  clock.setModel(&model);
  clock.setTickBudget(0.0);
  clock.play();
  std::vector<double> tickTimes;
  size_t activeMost = 0;
  for (int i = 0; i < ticks; ++i) {
    const auto start = Clock::now();
    if (!scheduler.run()) break;
    tickTimes.push_back(millisecondsSince(start));
    size_t active = 0;
    for (const Node& node : model.nodes()) active += node.neighbors.size();
    activeMost = std::max(activeMost, active);
  }
  std::printf("tick: median %.1f ms, largest %.1f ms over %zu ticks (at most %zu active edges)\n",
              median(tickTimes), tickTimes.empty() ? 0.0 : *std::max_element(tickTimes.begin(), tickTimes.end()),
              tickTimes.size(), activeMost);

  // Presses on nodes (the first, the middle, the last) and on nothing.
  const std::vector<Node>& nodes = model.nodes();
  std::vector<double> hitTimes, missTimes;
  for (int i = 0; i < 100 && !nodes.empty(); ++i) {
    const Node& node = nodes[(nodes.size() - 1) * static_cast<size_t>(i) / 99];
    auto start = Clock::now();
    const int32_t hit = pickNode(nodes, Point{node.x, node.y});
    hitTimes.push_back(millisecondsSince(start));
    if (hit < 0) std::printf("pick: a press on a node found none\n");
    start = Clock::now();
    pickNode(nodes, Point{1e6f + static_cast<float>(i), 1e6f});
    missTimes.push_back(millisecondsSince(start));
  }
  std::printf("pick: on a node median %.2f ms, largest %.2f ms; on nothing median %.2f ms, largest %.2f ms\n",
              median(hitTimes), hitTimes.empty() ? 0.0 : *std::max_element(hitTimes.begin(), hitTimes.end()),
              median(missTimes), missTimes.empty() ? 0.0 : *std::max_element(missTimes.begin(), missTimes.end()));

  OffscreenContext context(1600, 1000);
  if (!context.isValid()) {
    std::printf("frame: skipped (%s)\n", context.error().c_str());
    return 0;
  }
  NetworkPaintSettings settings;
  std::vector<uint8_t> rgb;
  std::vector<double> frameTimes;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    paintNetwork(&model, settings);
    context.readPixelsRgb(rgb);
    frameTimes.push_back(millisecondsSince(start));
  }
  std::printf("frame: median %.1f ms at 1600 x 1000\n", median(frameTimes));
  return 0;
}
