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

// Runs the event loop until the window of `widget` has served every redraw
// asked for before the call: a marker widget in that window asks for a
// repaint of its own and its paint is awaited. A window repaints every
// widget that asked in the same pass, so a redraw that was asked for has
// been painted once this returns, and one that was not asked for will not
// come from anything done before. Gives whether the pass came in time.
bool waitForRepaintPass(QWidget* widget, int timeoutMs = 30000);

// waitForRepaintPass, and so again after one frame period of `widget`'s
// screen has passed: a view asks for a redraw through its frame cap at most
// one frame period ahead, so every redraw asked for before the call, at
// once or through the cap, has been painted once this returns.
bool waitForRedrawsAsked(QWidget* widget, int timeoutMs = 30000);

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget);
  int count() const { return count_; }
  // Waits until every redraw asked for so far is served
  // (waitForRedrawsAsked), then starts counting from 0.
  void settle();
  // Waits until every redraw asked for so far is served, so that count()
  // holds every paint asked for; gives it.
  int countAfterRepaintPass();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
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
