#include "QtTestSupport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dynnet_test {

PaintCounter::PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count_;
  return QObject::eventFilter(watched, event);
}

void PaintCounter::settle() {
  // Quiet for half a second after the last paint, or give up after a
  // while: a count that does not settle only makes a test pass too easily
  // when it waits for a paint, never fail.
  QElapsedTimer overall;
  overall.start();
  int last = -1;
  while (last != count_ && overall.elapsed() < 20000) {
    last = count_;
    QTest::qWait(500);
  }
  count_ = 0;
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
