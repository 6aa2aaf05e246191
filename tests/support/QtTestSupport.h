#pragma once

// Helpers shared by the tests that run a QApplication on a display: waiting
// on the event loop, counting paint events, and keeping the OpenGL driver
// loaded for the leak checker.

#include <QDeadlineTimer>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace dynnet_test {

// Runs the event loop until `condition` holds, for at most `timeoutMs`;
// gives whether it holds. The limit only bounds a failure, so it is long.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QTest::qWait(2);
  }
  return true;
}

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget);
  int count() const { return count_; }
  // Runs the event loop until no paint event has come for half a second,
  // then starts counting from 0.
  void settle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int count_ = 0;
};

// Mesa's driver is loaded with the first OpenGL context and unloaded at
// exit; the sanitizer build's leak checker then takes the blocks that only
// the driver's globals pointed to for leaks of an unknown module. Making one
// context now and pinning every library loaded by then keeps the driver
// mapped for the life of the process. Call it once the QApplication exists.
void keepGraphicsLibrariesMapped();

// Runs every test, then, in the sanitizer build, the leak check at once,
// while the application and its threads still stand still: the check that
// would otherwise run at exit stops every thread while the X, Qt and Mesa
// threads are being taken down, and its tracer then crashes now and then.
// Memory the tests lost is unreachable either way and is reported.
int runAllTestsThenCheckLeaks();

}  // namespace dynnet_test
