// Milliseconds per frame of the network view with 10,000 and 100,000 nodes
// and as many active edges, in an 800 by 800 view on the display:
//
//   ViewFrame          what the user gets: a redraw request served by the
//                      event loop (paintGL into the view's framebuffer, then
//                      the window composed and flushed), then glFinish;
//   ViewDraw           the view's paintGL alone in its own context, glFinish;
//   VertexArrayDraw    the same geometry and colours from one vertex array
//                      (filled anew each frame, as moving nodes need), in the
//                      same context, glFinish.
//
// Each also with every node clipped away, which leaves the cost of handing
// the geometry to OpenGL without the rasterising.
//
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" bench/view/dynnet_view_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "FrameSupport.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// The view with its paintGL reachable, so that the drawing alone can be
// timed in the context the view draws with.
class BenchView : public DynamicNetworkOpenGLView {
 public:
  using DynamicNetworkOpenGLView::DynamicNetworkOpenGLView;
  void paintGL() override {
    DynamicNetworkOpenGLView::paintGL();
    ++frames;
  }
  int64_t frames = 0;  // paintGL calls, to check that each repaint drew
};

// N nodes spread over the unit square by a fixed linear congruential
// sequence, each with one active edge to another node.
void fillModel(DynamicNetwork& model, int count) {
  model.nodes().clear();
  bench::addSpreadNodes(model, count, count);
}

struct Scene {
  Scene() : view(new BenchView(&window)) {
    window.resize(800, 800);
    view->setGeometry(0, 0, 800, 800);
    view->setModel(&model);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was never shown\n");
    QTest::qWait(200);
  }
  // `count` nodes; drawn in view, or (`inView` false) with drawing bounds
  // that leave every node outside, so that OpenGL clips everything and the
  // time is that of handing the geometry over.
  void use(const benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (model.nodeCount() != count) fillModel(model, count);
    const bool inView = state.range(1) != 0;
    view->setDrawingBounds(inView ? Rect{{-0.5f, -0.5f}, {2.0f, 2.0f}}
                                  : Rect{{10.0f, 10.0f}, {2.0f, 2.0f}});
  }
  QWidget window;
  BenchView* view;
  DynamicNetwork model;
};

Scene& scene() {
  static Scene* instance = new Scene;  // lives until the process ends
  return *instance;
}

void finish(BenchView& view) {
  view.makeCurrent();
  glFinish();
  view.doneCurrent();
}

void ViewFrame(benchmark::State& state) {
  Scene& s = scene();
  s.use(state);
  const int64_t before = s.view->frames;
  for (auto _ : state) {
    // A redraw request served by the event loop, as every frame the user
    // sees: paintGL into the view's framebuffer, then the window composed.
    const int64_t drawn = s.view->frames;
    s.view->update();
    while (s.view->frames == drawn) QCoreApplication::processEvents();
    finish(*s.view);
  }
  state.counters["drawn"] =
      static_cast<double>(s.view->frames - before) / static_cast<double>(state.iterations());
}

void ViewDraw(benchmark::State& state) {
  Scene& s = scene();
  s.use(state);
  s.view->makeCurrent();  // binds the view's framebuffer
  for (auto _ : state) {
    s.view->paintGL();
    glFinish();
  }
  s.view->doneCurrent();
}

// The frame of paintGL, drawn from one array: the points (position and
// colour) followed by the line ends (position; one colour for all).
void VertexArrayDraw(benchmark::State& state) {
  Scene& s = scene();
  s.use(state);
  BenchView& view = *s.view;
  struct Vertex {
    float x, y;
    float r, g, b, a;
  };
  std::vector<Vertex> vertices;
  view.makeCurrent();
  for (auto _ : state) {
    const std::vector<Node>& nodes = s.model.nodes();
    const Rect bounds = view.drawingBounds();
    float pr = 0, pg = 0, pb = 0, pa = 0, lr = 0, lg = 0, lb = 0, la = 0;
    view.pointColor().toRgb().getRgbF(&pr, &pg, &pb, &pa);
    view.lineColor().toRgb().getRgbF(&lr, &lg, &lb, &la);
    vertices.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const bool selected = static_cast<int64_t>(i) == view.selectedNode();
      vertices.push_back(selected ? Vertex{nodes[i].x, nodes[i].y, 1, 1, 1, 1}
                                  : Vertex{nodes[i].x, nodes[i].y, pr, pg, pb, pa});
    }
    for (const Node& node : nodes) {
      for (const uint32_t target : node.neighbors) {
        if (target >= nodes.size()) continue;
        vertices.push_back(Vertex{node.x, node.y, 0, 0, 0, 0});
        vertices.push_back(Vertex{nodes[target].x, nodes[target].y, 0, 0, 0, 0});
      }
    }
    const GLsizei points = static_cast<GLsizei>(nodes.size());
    const GLsizei lineEnds = static_cast<GLsizei>(vertices.size()) - points;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(static_cast<double>(bounds.origin.x),
            static_cast<double>(bounds.origin.x + bounds.size.width),
            static_cast<double>(bounds.origin.y),
            static_cast<double>(bounds.origin.y + bounds.size.height), -1.0, 1.0);
    glPointSize(static_cast<float>(view.pointSize()));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &vertices[0].r);
    glDrawArrays(GL_POINTS, 0, points);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(lr, lg, lb, la);
    glDrawArrays(GL_LINES, points, lineEnds);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  view.doneCurrent();
}

// Arguments: node count (and as many edges), and whether the nodes are in
// view (1) or all clipped away (0).
void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nodes", "inView"});
  for (const int64_t inView : {1, 0}) {
    for (const int64_t nodes : {10000, 100000}) b->Args({nodes, inView});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(ViewFrame)->Apply(frameArguments);
BENCHMARK(ViewDraw)->Apply(frameArguments);
BENCHMARK(VertexArrayDraw)->Apply(frameArguments);

}  // namespace

int main(int argc, char** argv) {
  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
