#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWindow>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "view/FramePlan.h"
#include "view/NameLabel.h"

class QObject;
class QThread;

// One frame for the screen with everything it needs copied: the network's
// plan, the overlay's picture (null: none), the name label and the size of
// the frame in device pixels.
struct ScreenFrame {
  FramePlan plan;
  QImage overlay;
  NameLabelPicture label;
  QSize pixels;
  qreal ratio = 1.0;
};

// A thread that draws frames on a window and swaps them, with an OpenGL
// context of its own (of the default surface format), so that the thread
// that hands the frames over never waits for the drawing or the swap.
//
// The owner fills nextFrame() and hands it over with submit(). While the
// thread draws a frame, submit takes nothing and the owner drops that
// frame (it hands over the latest picture once `shown` has been called).
// `shown` is called on the owner's thread, from its event loop, after each
// frame has been swapped.
//
// The thread ends when the window's surface is about to go (it is drawn on
// no more; running() turns false), or when the FrameThread goes, after the
// frame in hand is drawn.
class FrameThread {
 public:
  FrameThread(QWindow* surface, std::function<void()> shown);
  ~FrameThread();
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;

  // Starts the thread and waits until it has made its context current on
  // the window; false, with the reason in `error` (if given), when that
  // could not be done (then no thread runs).
  bool start(QString* error = nullptr);
  bool running() const;
  QWindow* surface() const { return surface_; }
  // Whether a frame handed over now would be taken: none is being drawn.
  bool takes() const;
  // The frame to fill for the next submit: the owner's, never the one the
  // thread draws (it holds the frame drawn before, for its room).
  ScreenFrame& nextFrame() { return *next_; }
  // Hands nextFrame() over to be drawn and swapped; false, with nothing
  // taken, while a frame is being drawn or no thread runs.
  bool submit();
  // Waits for the frame in hand and ends the thread; its context goes with
  // it. Nothing more is drawn.
  void stop();

 private:
  void run();
  void draw(const ScreenFrame& frame);

  QWindow* surface_;
  // The window while its surface is watched (null once it has gone).
  QPointer<QWindow> watched_;
  std::function<void()> shown_;
  // Lives on the owner's thread: receives the thread's word that a frame
  // was swapped, and watches the window's surface.
  std::unique_ptr<QObject> notifier_;
  QThread* thread_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;  // the thread has tried to make its context
  bool ready_ = false;    // ... and it is current on the window
  QString error_;
  bool busy_ = false;     // inHand_ is the thread's to draw
  bool quit_ = false;
  std::unique_ptr<ScreenFrame> next_ = std::make_unique<ScreenFrame>();
  std::unique_ptr<ScreenFrame> inHand_ = std::make_unique<ScreenFrame>();
};
