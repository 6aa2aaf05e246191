// A frame of the network view against the floor of the renderer, in one
// run: milliseconds a frame into an off-screen framebuffer of 1280 by 720
// (EGL surfaceless, Mesa's llvmpipe here), each read back as RGB.
//
//   paint     the view's frame (paintNetwork: the model's nodes and active
//             edges into vertex arrays, a few glDrawArrays);
//   oneCall   the same frame drawn one call a vertex, as the view drew it
//             before (for comparison);
//   floor     the same points and line ends already in a buffer object
//             (filled once, outside the timing), one glDrawArrays for the
//             points and one for the lines: the least the renderer needs to
//             draw the picture and read it back.
//
// Counters: each one's median milliseconds a frame, and paint and oneCall
// over the floor ("_vs_floor"), all from the same iterations.
//
// Networks: 1,000,000 nodes and no edges; 100,000 nodes and 100,000 edges.
//
// Run with no display: env -u DISPLAY bench/view/dynnet_frame_floor_bench

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "FrameSupport.h"
#include "model/DynamicNetwork.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// `nodes` nodes over the default bounds' middle by a fixed sequence, and
// `edges` edges, one from each of the first nodes to another node.
std::unique_ptr<DynamicNetwork> makeModel(int nodes, int edges) {
  auto model = std::make_unique<DynamicNetwork>();
  bench::addSpreadNodes(*model, nodes, edges);
  return model;
}

DynamicNetwork& model(const benchmark::State& state) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<DynamicNetwork>> made;
  auto& slot = made[{state.range(0), state.range(1)}];
  if (!slot) slot = makeModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  return *slot;
}

void componentsOf(const QColor& color, float rgba[4]) {
  color.toRgb().getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
}

void projection(const NetworkPaintSettings& settings) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Rect b = settings.drawingBounds;
  glOrtho(static_cast<double>(b.origin.x), static_cast<double>(b.origin.x + b.size.width),
          static_cast<double>(b.origin.y), static_cast<double>(b.origin.y + b.size.height), -1.0,
          1.0);
}

void oneCallAVertex(const DynamicNetwork& net, const NetworkPaintSettings& settings) {
  projection(settings);
  float point[4], line[4];
  componentsOf(settings.pointColor, point);
  componentsOf(settings.lineColor, line);
  const std::vector<Node>& nodes = net.nodes();
  glPointSize(static_cast<float>(settings.pointSize));
  glBegin(GL_POINTS);
  for (const Node& node : nodes) {
    glColor4f(point[0], point[1], point[2], point[3]);
    glVertex2f(node.x, node.y);
  }
  glEnd();
  glColor4f(line[0], line[1], line[2], line[3]);
  glBegin(GL_LINES);
  for (const Node& node : nodes) {
    for (const uint32_t target : node.neighbors) {
      glVertex2f(node.x, node.y);
      glVertex2f(nodes[target].x, nodes[target].y);
    }
  }
  glEnd();
}

// The floor's drawing: the points and line ends already in a buffer object,
// one glDrawArrays for each kind.
class FloorFrame {
 public:
  explicit FloorFrame(const DynamicNetwork& net) {
    std::vector<float> vertices;
    for (const Node& node : net.nodes()) vertices.insert(vertices.end(), {node.x, node.y});
    points_ = net.nodes().size();
    for (const Node& node : net.nodes()) {
      for (const uint32_t target : node.neighbors) {
        vertices.insert(vertices.end(),
                        {node.x, node.y, net.nodes()[target].x, net.nodes()[target].y});
      }
    }
    lineEnds_ = vertices.size() / 2 - points_;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~FloorFrame() { glDeleteBuffers(1, &buffer_); }

  void draw(const NetworkPaintSettings& settings) const {
    float point[4], line[4];
    componentsOf(settings.pointColor, point);
    componentsOf(settings.lineColor, line);
    projection(settings);
    glPointSize(static_cast<float>(settings.pointSize));
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glColor4f(point[0], point[1], point[2], point[3]);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points_));
    glColor4f(line[0], line[1], line[2], line[3]);
    if (lineEnds_ > 0) {
      glDrawArrays(GL_LINES, static_cast<GLint>(points_), static_cast<GLsizei>(lineEnds_));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

 private:
  GLuint buffer_ = 0;
  size_t points_ = 0;
  size_t lineEnds_ = 0;
};

// Each iteration draws and reads back one frame each way, in turn, so that
// the machine's load (other builds share it) weighs on all three alike; the
// counters are the medians in milliseconds and their ratios to the floor's.
void FrameVsFloor(benchmark::State& state) {
  OffscreenContext& c = bench::offscreenContext(kWidth, kHeight);
  c.makeCurrent();
  const DynamicNetwork& net = model(state);
  const NetworkPaintSettings settings;
  const FloorFrame floorFrame(net);
  std::vector<uint8_t> rgb;
  std::vector<double> floorTimes, paintTimes, immediateTimes;
  auto timed = [&](auto draw, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    draw();
    c.readPixelsRgb(rgb);
    benchmark::DoNotOptimize(rgb.data());
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  for (auto _ : state) {
    timed([&] { floorFrame.draw(settings); }, floorTimes);
    timed([&] { paintNetwork(&net, settings); }, paintTimes);
    if (state.range(2) != 0) timed([&] { oneCallAVertex(net, settings); }, immediateTimes);
  }
  const double floorMs = bench::median(floorTimes);
  state.counters["floor_ms"] = floorMs;
  state.counters["paint_ms"] = bench::median(paintTimes);
  state.counters["paint_vs_floor"] = bench::median(paintTimes) / floorMs;
  if (!immediateTimes.empty()) {
    state.counters["oneCall_ms"] = bench::median(immediateTimes);
    state.counters["oneCall_vs_floor"] = bench::median(immediateTimes) / floorMs;
  }
}

// Arguments: nodes, edges, and whether to draw one call a vertex too.
void networks(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "edges", "oneCall"});
  b->Args({1000000, 0, 1});
  b->Args({100000, 100000, 1});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}
BENCHMARK(FrameVsFloor)->Apply(networks);

}  // namespace

BENCHMARK_MAIN();
