// Where the time of a headless recording goes, frame by frame, at 1280 by
// 720 with 10,000 and 100,000 nodes and as many edges, with no display
// server (an EGL surfaceless context):
//
//   Draw         the view's immediate-mode calls for one frame, glFinish;
//   ReadBack     the frame read back upright as RGB;
//   PngEncode    one frame encoded as PNG in memory (QImageWriter), at
//                Qt's default compression and at two faster levels;
//   Record       the whole of a frame as a recording makes it: the nodes
//                moved a little (so that every frame differs, as in an
//                animation), drawn, read back and handed to a sink (none,
//                PNG files, .mp4, .webm, .gif). The frames a second over the
//                whole recording, the finishing of the movie included, are
//                the counter "fps". ffmpeg runs beside, in its own process.
//
// Run with no display: env -u DISPLAY bench/view/dynnet_record_bench

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FrameSink.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Network {
  std::vector<float> x, y;
  std::vector<uint32_t> target;  // one edge from each node
};

// N nodes over the unit square by a fixed linear congruential sequence,
// each with one edge to another node (as the view's frame benchmark).
Network makeNetwork(int count) {
  Network network;
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    network.x.push_back(next());
    network.y.push_back(next());
  }
  for (int i = 0; i < count; ++i) {
    network.target.push_back(static_cast<uint32_t>((static_cast<int64_t>(i) * 7919 + 1) % count));
  }
  return network;
}

// The view's paintGL at its defaults: bounds {-0.5, -0.5} 2 by 2, red
// points of 4 pixels, then the lines in 0.1 grey at 0.2 alpha.
void draw(const Network& network) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.5, 1.5, -0.5, 1.5, -1.0, 1.0);
  glPointSize(4.0f);
  glBegin(GL_POINTS);
  for (size_t i = 0; i < network.x.size(); ++i) {
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex2f(network.x[i], network.y[i]);
  }
  glEnd();
  glColor4f(0.1f, 0.1f, 0.1f, 0.2f);
  glBegin(GL_LINES);
  for (size_t i = 0; i < network.x.size(); ++i) {
    const uint32_t t = network.target[i];
    glVertex2f(network.x[i], network.y[i]);
    glVertex2f(network.x[t], network.y[t]);
  }
  glEnd();
}

// A small deterministic step of every node, as the layout moves them.
void move(Network& network, int frame) {
  const float step = 0.0005f * static_cast<float>(frame % 7 - 3);
  for (size_t i = 0; i < network.x.size(); ++i) {
    network.x[i] += (i % 2 ? step : -step);
    network.y[i] += (i % 3 ? -step : step);
  }
}

OffscreenContext& context() {
  static OffscreenContext* instance = [] {
    auto* made = new OffscreenContext(kWidth, kHeight);  // lives until the process ends
    if (!made->isValid()) {
      std::fprintf(stderr, "%s\n", made->error().c_str());
      std::exit(1);
    }
    std::fprintf(stderr, "OpenGL: %s\n", made->description().c_str());
    return made;
  }();
  return *instance;
}

void Draw(benchmark::State& state) {
  const Network network = makeNetwork(static_cast<int>(state.range(0)));
  context().makeCurrent();
  for (auto _ : state) {
    draw(network);
    glFinish();
  }
}

void ReadBack(benchmark::State& state) {
  const Network network = makeNetwork(static_cast<int>(state.range(0)));
  context().makeCurrent();
  draw(network);
  std::vector<uint8_t> rgb;
  for (auto _ : state) {
    context().readPixelsRgb(rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}

// Argument: Qt's PNG quality (-1 its default; higher is faster and bigger).
void PngEncode(benchmark::State& state) {
  const Network network = makeNetwork(static_cast<int>(state.range(0)));
  context().makeCurrent();
  draw(network);
  const std::vector<uint8_t> rgb = context().readPixelsRgb();
  const QImage image(rgb.data(), kWidth, kHeight, kWidth * 3, QImage::Format_RGB888);
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(static_cast<int>(state.range(1)));
    writer.write(image);
    bytes = buffer.size();
  }
  state.counters["kB"] = static_cast<double>(bytes) / 1000.0;
}

// Arguments: nodes; the sink: 0 none, 1 PNG files, 2 .mp4, 3 .webm, 4 .gif.
void Record(benchmark::State& state) {
  static const char* const kOut[] = {nullptr, "frames", "clip.mp4", "clip.webm", "clip.gif"};
  const char* name = kOut[state.range(1)];
  Network network = makeNetwork(static_cast<int>(state.range(0)));
  const std::string place =
      (std::filesystem::temp_directory_path() / ("dynnet-record-bench-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(place);
  std::unique_ptr<FrameSink> sink;
  if (name) {
    FrameSinkOpening opening = openFrameSink(place + "/" + name, FrameSinkOptions{{kWidth, kHeight}});
    if (!opening.sink) {
      state.SkipWithError(opening.error.c_str());
      return;
    }
    sink = std::move(opening.sink);
  }
  context().makeCurrent();
  std::vector<uint8_t> rgb;
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    move(network, frame++);
    draw(network);
    context().readPixelsRgb(rgb);
    if (sink && !sink->addFrame(rgb.data())) {
      state.SkipWithError(sink->error().c_str());
      break;
    }
  }
  if (sink && !sink->finish()) state.SkipWithError(sink->error().c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = static_cast<double>(frame) / seconds;
  std::uintmax_t bytes = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(place, ignored)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove_all(place, ignored);
}

void nodeCounts(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes"});
  for (const int64_t nodes : {10000, 100000}) b->Args({nodes});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void pngArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "quality"});
  for (const int64_t nodes : {10000, 100000}) {
    for (const int64_t quality : {-1, 50, 80}) b->Args({nodes, quality});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void recordArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "sink"});
  for (const int64_t nodes : {10000, 100000}) {
    for (const int64_t sink : {0, 1, 2, 3, 4}) b->Args({nodes, sink});
  }
  // A fixed length, so that every movie's finishing counts the same.
  b->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Draw)->Apply(nodeCounts);
BENCHMARK(ReadBack)->Apply(nodeCounts);
BENCHMARK(PngEncode)->Apply(pngArguments);
BENCHMARK(Record)->Apply(recordArguments);

}  // namespace

BENCHMARK_MAIN();
