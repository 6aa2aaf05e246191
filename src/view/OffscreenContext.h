#pragma once

// An OpenGL context for drawing without a window and without any display
// server: Mesa's EGL "surfaceless" platform (or, where that is missing, the
// first EGL device) gives a compatibility-profile context, so the
// fixed-function calls the view draws with (glBegin, glVertex2f, glOrtho …)
// work as they do in the window. The drawing goes into a framebuffer object
// of the asked size: an RGBA8 colour buffer and a depth buffer, no
// multisampling, the same as the window's default.
//
// Uses no Qt, so that a headless program needs no graphical application to
// draw. One context per object; the object and its context belong to the
// thread that made them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OffscreenContext {
 public:
  // Makes the context and its framebuffer of width by height pixels and
  // leaves them current. On failure isValid() is false and error() says why
  // in one line, e.g. "no OpenGL: EGL found no display (EGL_NOT_INITIALIZED)".
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool isValid() const { return valid_; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // What the driver calls itself, e.g. "4.5 (Compatibility Profile) Mesa
  // 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)"; empty when not valid.
  const std::string& description() const { return description_; }

  // Makes the context current again with its framebuffer bound and the
  // viewport set to the whole of it (as the window's paintGL finds them).
  // False when not valid or when the driver refuses, with error() saying
  // why. A context of another kind (a Qt window's, through GLX) must not be
  // current in this thread: the GL dispatch refuses to switch (release it
  // with QOpenGLContext::doneCurrent first).
  bool makeCurrent();

  // The framebuffer's pixels, rows from the top down, tightly packed: four
  // bytes (red, green, blue, alpha) a pixel for readPixelsRgba, three (the
  // alpha left out) for readPixelsRgb. A window shows the colour without
  // its alpha over nothing, so the opaque form is the one that equals what
  // is seen. Waits for the drawing to finish. Empty when not valid.
  std::vector<uint8_t> readPixelsRgba();
  std::vector<uint8_t> readPixelsRgb();
  // The same into a buffer the caller keeps (resized as needed), so that a
  // long recording reads every frame into the same memory.
  void readPixelsRgb(std::vector<uint8_t>& into);

 private:
  struct Egl;
  void readPixels(unsigned format, int bytesPerPixel, std::vector<uint8_t>& into);
  bool fail(std::string why);

  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
  std::string error_;
  std::string description_;
  std::unique_ptr<Egl> egl_;
  std::vector<uint8_t> rowScratch_;  // one row, for turning the picture upright
};
