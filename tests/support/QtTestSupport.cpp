#include "QtTestSupport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>

#include <cmath>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dynnet_test {

namespace {

// A transparent 1 x 1 child of a window that counts its own paints. It
// takes no focus and draws nothing, so the window looks and behaves as
// without it.
class RepaintMarker : public QWidget {
 public:
  explicit RepaintMarker(QWidget* window) : QWidget(window) {
    setObjectName("dynnet_test_repaint_marker");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    show();
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

bool waitForRepaintPass(QWidget* widget, int timeoutMs) {
  QWidget* window = widget->window();
  auto* marker = window->findChild<RepaintMarker*>("dynnet_test_repaint_marker",
                                                   Qt::FindDirectChildrenOnly);
  if (marker == nullptr) marker = new RepaintMarker(window);
  marker->raise();
  const int before = marker->paints;
  marker->update();
  return waitUntil([&] { return marker->paints != before; }, timeoutMs);
}

bool waitForRedrawsAsked(QWidget* widget, int timeoutMs) {
  if (!waitForRepaintPass(widget, timeoutMs)) return false;
  const QScreen* screen = widget->screen();
  double rate = screen != nullptr ? screen->refreshRate() : 0.0;
  if (!(rate >= 1.0 && rate <= 1000.0)) rate = 60.0;
  // qWait handles the events due once more after its time is up, the frame
  // timer's among them.
  QTest::qWait(static_cast<int>(std::ceil(1000.0 / rate)) + 2);
  return waitForRepaintPass(widget, timeoutMs);
}

PaintCounter::PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count_;
  return QObject::eventFilter(watched, event);
}

void PaintCounter::settle() {
  waitForRedrawsAsked(widget_);
  count_ = 0;
}

int PaintCounter::countAfterRepaintPass() {
  waitForRedrawsAsked(widget_);
  return count_;
}

void keepGraphicsLibrariesMapped() {
  {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (context.create() && context.makeCurrent(&surface)) context.doneCurrent();
  }
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

int runAllTestsThenCheckLeaks() {
  const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // dies with a report when anything leaked
#endif
  return result;
}

}  // namespace dynnet_test
