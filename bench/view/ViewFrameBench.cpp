// Milliseconds per frame of the network view with 10,000 and 100,000 nodes
// and as many active edges, in an 800 by 800 view on the display:
//
//   ViewFrame          what the user gets: a synchronous repaint of the shown
//                      widget (paintGL into its framebuffer, then the window
//                      composed and flushed), then glFinish;
//   ImmediateModeDraw  the view's paintGL alone in its own context, glFinish;
//   VertexArrayDraw    the same geometry and colours from one vertex array
//                      (filled anew each frame, as moving nodes need), in the
//                      same context, glFinish.
//
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" bench/view/dynnet_view_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// The view with its paintGL reachable, so that the drawing alone can be
// timed in the context the view draws with.
class BenchView : public DynamicNetworkOpenGLView {
 public:
  using DynamicNetworkOpenGLView::DynamicNetworkOpenGLView;
  using DynamicNetworkOpenGLView::paintGL;
};

// N nodes spread over the unit square by a fixed linear congruential
// sequence, each with one active edge to another node.
void fillModel(DynamicNetwork& model, int count) {
  model.nodes().clear();
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    const float x = next();
    const float y = next();
    model.nodes().push_back(Node(x, y));
  }
  for (int i = 0; i < count; ++i) {
    const uint32_t target = static_cast<uint32_t>((static_cast<int64_t>(i) * 7919 + 1) % count);
    model.nodes()[static_cast<size_t>(i)].neighbors.push_back(target);
  }
}

struct Scene {
  Scene() : view(new BenchView(&window)) {
    window.resize(800, 800);
    view->setGeometry(0, 0, 800, 800);
    view->setModel(&model);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    QTest::qWait(200);
  }
  void use(int count) {
    if (model.nodeCount() != count) fillModel(model, count);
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
  s.use(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.view->repaint();
    finish(*s.view);
  }
  state.counters["nodes"] = static_cast<double>(s.model.nodeCount());
}

void ImmediateModeDraw(benchmark::State& state) {
  Scene& s = scene();
  s.use(static_cast<int>(state.range(0)));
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
  s.use(static_cast<int>(state.range(0)));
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

BENCHMARK(ViewFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImmediateModeDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VertexArrayDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
