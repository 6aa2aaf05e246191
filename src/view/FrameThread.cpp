/*
 * Draws handed-over frames on a second thread, using two ScreenFrames that change places. submit
 * swaps next_ and inHand_ under mutex_ and sets busy_; run draws inHand_ outside the lock and
 * clears busy_ after the buffer swap. The one condition variable carries both the answer to start
 * and the wake-ups for a frame or the end. Word of a swapped frame travels back as an event posted
 * to the notifier, which lives on the thread that called start.
 */
#include "view/FrameThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QSurfaceFormat>
#include <QThread>
#include <QWindow>

#include <qopengl.h>

#include <utility>

#include "view/NetworkOverlay.h"
#include "view/NetworkPainter.h"

namespace {

// Qt hands out this number, so it meets no other event type registered the same way.
const QEvent::Type kFrameShown = static_cast<QEvent::Type>(QEvent::registerEventType());

// On the owner's thread: passes the drawing thread's word that a frame was
// swapped on to the owner, and ends the thread before the window's
// surface goes.
class FrameNotifier : public QObject {
 public:
  FrameNotifier(std::function<void()> shown, std::function<void()> surfaceGoes)
      : shown_(std::move(shown)), surfaceGoes_(std::move(surfaceGoes)) {}

  bool event(QEvent* event) override {
    if (event->type() != kFrameShown) return QObject::event(event);
    if (shown_) shown_();
    return true;
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
      // Blocks until the drawing thread has ended. The surface still exists while this event is
      // delivered, so a frame in hand can finish its swap.
      surfaceGoes_();
    }
    return false;
  }

 private:
  std::function<void()> shown_;
  std::function<void()> surfaceGoes_;
};

}  // namespace

FrameThread::FrameThread(QWindow* surface, std::function<void()> shown)
    : surface_(surface), shown_(std::move(shown)) {}

FrameThread::~FrameThread() { stop(); }

bool FrameThread::start(QString* error) {
  if (thread_) return running();
  notifier_ = std::make_unique<FrameNotifier>(shown_, [this] { stop(); });
  watched_ = surface_;
  surface_->installEventFilter(notifier_.get());
  thread_ = QThread::create([this] { run(); });
  thread_->setObjectName(QStringLiteral("dynnet frames"));
  thread_->start();
  std::unique_lock lock(mutex_);
  // The predicate covers a thread that has answered before this wait begins.
  wake_.wait(lock, [this] { return started_; });
  if (ready_) return true;
  if (error) *error = error_;
  // stop locks mutex_ itself, so holding it here would deadlock.
  lock.unlock();
  stop();
  return false;
}

bool FrameThread::running() const {
  const std::lock_guard lock(mutex_);
  return ready_ && !quit_;
}

bool FrameThread::takes() const {
  const std::lock_guard lock(mutex_);
  return ready_ && !quit_ && !busy_;
}

bool FrameThread::submit() {
  {
    const std::lock_guard lock(mutex_);
    if (busy_ || !ready_ || quit_) return false;
    // Only pointers change hands, and busy_ is false here, so run is not reading inHand_.
    std::swap(next_, inHand_);
    busy_ = true;
  }
  wake_.notify_all();
  return true;
}

void FrameThread::stop() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_) {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
  }
  // The notifier itself is kept, since stop may be running inside its eventFilter.
  if (notifier_ && watched_) watched_->removeEventFilter(notifier_.get());
  watched_ = nullptr;
}

void FrameThread::run() {
  // Made, used and deleted on this thread alone.
  QOpenGLContext context;
  context.setFormat(QSurfaceFormat::defaultFormat());
  QString error;
  if (!context.create()) {
    error = QStringLiteral("no OpenGL context could be made to draw on a thread");
  } else if (!context.makeCurrent(surface_)) {
    error = QStringLiteral("the drawing thread's OpenGL context could not be made current on the view");
  }
  {
    const std::lock_guard lock(mutex_);
    started_ = true;
    ready_ = error.isEmpty();
    error_ = error;
  }
  wake_.notify_all();
  if (!error.isEmpty()) return;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return busy_ || quit_; });
      // With both flags set, the frame is drawn first and the loop ends on the next round.
      if (!busy_) break;  // asked to end, with no frame in hand
    }
    // No lock is held while drawing: busy_ alone keeps submit from swapping the frame away.
    draw(*inHand_);
    context.swapBuffers(surface_);
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // Posted after busy_ is cleared, so that the owner can submit again from `shown`.
    QCoreApplication::postEvent(notifier_.get(), new QEvent(kFrameShown));
  }
  context.doneCurrent();
}

void FrameThread::draw(const ScreenFrame& frame) {
  glViewport(0, 0, frame.pixels.width(), frame.pixels.height());
  drawFramePlan(frame.plan);
  drawOverlayOnFrame(frame.overlay);
  if (frame.label.visible && !frame.pixels.isEmpty()) {
    QOpenGLPaintDevice device(frame.pixels);
    // With the ratio set, the label's box is in the view's logical pixels, unlike the viewport
    // above.
    device.setDevicePixelRatio(frame.ratio);
    QPainter painter(&device);
    paintNameLabel(painter, frame.label);
  }
}
