/*
 * Opens an EGL display without a display server, makes a desktop OpenGL context on it with no
 * surface, and gives that context a framebuffer object to draw into. The constructor works in
 * strict order (display, API, configuration, context, function lookup, size check, buffers) and
 * stops at the first step that fails, leaving the reason in the error text. Reading pixels goes
 * through makeCurrent, which binds the framebuffer again, and then turns the rows over. The
 * destructor copes with a construction that stopped at any step, because handles and names not yet
 * made keep their null values.
 */
#include "view/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Codes outside the list come out as decimal numbers. eglGetError resets the stored error as it
// reads it, so callers ask once, right after the failing call, and pass the value in.
std::string eglErrorName(EGLint error) {
  switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "EGL error " + std::to_string(error);
  }
}

// Whether a space-separated extension list names the extension.
bool hasExtension(const char* list, std::string_view name) {
  // The list is null where EGL cannot answer the query, which counts as not having the extension.
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    // Whole words are compared, so a longer name that merely starts with the wanted one does not
    // match. With the list "A_B A" and the name "A", the first word ends at 3 and differs; four
    // characters are dropped, and the remaining "A" has no space, so its end is its size, 1, and
    // it matches.
    const size_t end = std::min(rest.find(' '), rest.size());
    if (rest.substr(0, end) == name) return true;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

// The cast is unchecked: the function type given must be the one that belongs to the name. The
// result is null when EGL knows no such function.
template <typename Function>
Function lookUp(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// Why eglMakeCurrent refused. The one refusal met in practice: a context
// of another API (GLX, a Qt window's) is still current in this thread, and
// the dispatch library lets only one be current at a time.
std::string notCurrentReason(EGLint error) {
  if (error == EGL_BAD_ACCESS) {
    return "another OpenGL context is current in this thread (EGL_BAD_ACCESS); "
           "release it (doneCurrent) first";
  }
  return "the context cannot be made current without a surface (" + eglErrorName(error) + ")";
}

}  // namespace

// The EGL objects and the framebuffer object's names. The framebuffer
// functions belong to OpenGL 3.0, beyond what libGL exports by name, so
// they are looked up through EGL.
struct OffscreenContext::Egl {
  // A zero or null member means not made yet, and the destructor goes by that. The framebuffer and
  // renderbuffer names become non-zero only after lookUpFunctions has succeeded, so the delete
  // functions are there whenever a name needs deleting.
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;

  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;

  bool lookUpFunctions() {
    genFramebuffers = lookUp<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    deleteFramebuffers = lookUp<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    bindFramebuffer = lookUp<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    checkFramebufferStatus = lookUp<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    genRenderbuffers = lookUp<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    deleteRenderbuffers = lookUp<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    bindRenderbuffer = lookUp<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    renderbufferStorage = lookUp<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    framebufferRenderbuffer =
        lookUp<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    // One missing function fails the whole lookup, so later code calls these pointers without
    // testing them.
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && checkFramebufferStatus &&
           genRenderbuffers && deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
           framebufferRenderbuffer;
  }
};

namespace {

// A display that needs no display server: Mesa's surfaceless platform
// first (software rendering where there is no GPU), else the first EGL
// device (drivers that offer devices but not the surfaceless platform).
EGLDisplay openDisplay(std::string* why) {
  // Asked without a display, EGL lists the client extensions, those that can be used before any
  // display exists. `why` is written only on failure and must not be null.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!hasExtension(clientExtensions, "EGL_EXT_platform_base")) {
    *why = "EGL cannot choose a platform (no EGL_EXT_platform_base)";
    return EGL_NO_DISPLAY;
  }
  auto getPlatformDisplay =
      lookUp<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  if (!getPlatformDisplay) {
    *why = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0, minor = 0;
  std::string tried;
  if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // A display handle alone does not show that the platform works; only eglInitialize does. A
    // failure here is noted and the device platform still gets its turn.
    if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
    tried = "the surfaceless platform failed (" + eglErrorName(eglGetError()) + ")";
  }
  if (hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    auto queryDevices = lookUp<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    EGLDeviceEXT device = nullptr;
    EGLint count = 0;
    // Room for one device is offered, so at most the first is returned.
    if (queryDevices && queryDevices(1, &device, &count) && count > 0) {
      EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
      if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
    }
    // When both ways fail, both reasons are reported, separated by a comma, with the surfaceless
    // one first.
    if (!tried.empty()) tried += ", ";
    tried += "no EGL device could be opened (" + eglErrorName(eglGetError()) + ")";
  }
  *why = tried.empty() ? "EGL offers neither the surfaceless platform nor devices" : tried;
  return EGL_NO_DISPLAY;
}

}  // namespace

OffscreenContext::OffscreenContext(int width, int height)
    : width_(width), height_(height), egl_(std::make_unique<Egl>()) {
  // Refused before EGL is touched, so the destructor finds no context and has nothing to undo.
  if (width <= 0 || height <= 0) {
    fail("the size " + std::to_string(width) + "x" + std::to_string(height) +
         " has no pixels");
    return;
  }
  std::string why;
  egl_->display = openDisplay(&why);
  if (egl_->display == EGL_NO_DISPLAY) {
    fail(why);
    return;
  }
  // The bound API is per-thread state that decides what eglCreateContext makes; EGL's default is
  // OpenGL ES, which has no compatibility profile.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    fail("EGL offers no desktop OpenGL (" + eglErrorName(eglGetError()) + ")");
    return;
  }
  // No surface is ever made (the drawing goes into a framebuffer object),
  // so any configuration for desktop OpenGL serves; none at all where the
  // driver makes contexts without one.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // eglChooseConfig may succeed and still match nothing, so the count is tested too.
  if (!eglChooseConfig(egl_->display, configAttributes, &config, 1, &configs) || configs < 1) {
    config = nullptr;  // EGL_NO_CONFIG_KHR
    if (!hasExtension(eglQueryString(egl_->display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
      fail("EGL has no configuration for desktop OpenGL");
      return;
    }
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, contextAttributes);
  if (egl_->context == EGL_NO_CONTEXT) {
    fail("EGL made no compatibility-profile context (" + eglErrorName(eglGetError()) + ")");
    return;
  }
  // The steps below call OpenGL, which needs a current context. A failure after this point leaves
  // the context current until the destructor releases it.
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    fail(notCurrentReason(eglGetError()));
    return;
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!version || !egl_->lookUpFunctions()) {
    fail("the context lacks framebuffer objects");
    return;
  }
  description_ = std::string(version) + ", " + (renderer ? renderer : "unknown renderer");

  GLint maxRenderbuffer = 0;
  GLint maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  // Both limits apply to each side. With renderbuffers up to 16384 and a viewport up to 16384 by
  // 8192, the largest picture is 16384x8192, so 10000x9000 is refused for its height.
  const int maxWidth = std::min(maxRenderbuffer, maxViewport[0]);
  const int maxHeight = std::min(maxRenderbuffer, maxViewport[1]);
  if (width > maxWidth || height > maxHeight) {
    fail("the size " + std::to_string(width) + "x" + std::to_string(height) +
         " is beyond what the driver draws (" + std::to_string(maxWidth) + "x" +
         std::to_string(maxHeight) + " at most)");
    return;
  }

  // The storage and attachment calls act on whatever is bound, so each object is bound before it
  // is sized and attached.
  egl_->genFramebuffers(1, &egl_->framebuffer);
  egl_->bindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
  egl_->genRenderbuffers(1, &egl_->colour);
  egl_->bindRenderbuffer(GL_RENDERBUFFER, egl_->colour);
  egl_->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  egl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                egl_->colour);
  egl_->genRenderbuffers(1, &egl_->depth);
  egl_->bindRenderbuffer(GL_RENDERBUFFER, egl_->depth);
  egl_->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  egl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                egl_->depth);
  egl_->bindRenderbuffer(GL_RENDERBUFFER, 0);
  // The error check also catches a storage call that ran out of memory, and any earlier OpenGL
  // error still pending.
  if (egl_->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE ||
      glGetError() != GL_NO_ERROR) {
    fail("no framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
         " could be made");
    return;
  }
  // A context first made current without a surface starts with an empty viewport, so nothing would
  // be drawn until this is set.
  glViewport(0, 0, width, height);
  valid_ = true;
}

// Deleting the names needs this context current. If the driver refuses, they are left to go with
// the context. The context is released before it is destroyed, since EGL puts off destroying one
// that is still current.
OffscreenContext::~OffscreenContext() {
  if (egl_->context == EGL_NO_CONTEXT) return;
  if (eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    if (egl_->framebuffer) {
      egl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
      egl_->deleteFramebuffers(1, &egl_->framebuffer);
    }
    if (egl_->colour) egl_->deleteRenderbuffers(1, &egl_->colour);
    if (egl_->depth) egl_->deleteRenderbuffers(1, &egl_->depth);
  }
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(egl_->display, egl_->context);
  // The display stays initialised: EGL shares it among all the contexts of
  // the process, and terminating it would end the others' too.
}

// Puts the common prefix before the reason, for example "no OpenGL for drawing off screen: the
// size 0x600 has no pixels". The constructor ignores the result and returns by itself.
bool OffscreenContext::fail(std::string why) {
  valid_ = false;
  error_ = "no OpenGL for drawing off screen: " + std::move(why);
  return false;
}

bool OffscreenContext::makeCurrent() {
  if (!valid_) return false;
  // A refusal sets the error without going through fail, so the object stays valid and a later
  // call can succeed once the other context is released.
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    error_ = "the off-screen context cannot be made current: " + notCurrentReason(eglGetError());
    return false;
  }
  egl_->bindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
  glViewport(0, 0, width_, height_);
  return true;
}

// The buffer is emptied first, so a failure leaves it empty rather than holding the previous
// picture. Clearing keeps its capacity, which lets repeated reads of one size reuse the memory.
void OffscreenContext::readPixels(unsigned format, int bytesPerPixel, std::vector<uint8_t>& into) {
  into.clear();
  if (!makeCurrent()) return;
  const size_t row = static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel);
  into.resize(row * static_cast<size_t>(height_));
  // Rows are packed without padding to match the buffer's size. At 5 pixels of 3 bytes a row is 15
  // bytes; the default alignment of 4 would step 16 and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, format, GL_UNSIGNED_BYTE, into.data());
  // OpenGL's rows run from the bottom up; a picture's from the top down.
  rowScratch_.resize(row);
  // Rows are swapped in place from the outside in. With a height of 5, rows 0 and 4 change places,
  // then 1 and 3, and row 2 stays.
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
    uint8_t* upper = into.data() + row * static_cast<size_t>(top);
    uint8_t* lower = into.data() + row * static_cast<size_t>(bottom);
    std::memcpy(rowScratch_.data(), upper, row);
    std::memcpy(upper, lower, row);
    std::memcpy(lower, rowScratch_.data(), row);
  }
}

std::vector<uint8_t> OffscreenContext::readPixelsRgba() {
  std::vector<uint8_t> pixels;
  readPixels(GL_RGBA, 4, pixels);
  return pixels;
}

std::vector<uint8_t> OffscreenContext::readPixelsRgb() {
  std::vector<uint8_t> pixels;
  readPixels(GL_RGB, 3, pixels);
  return pixels;
}

void OffscreenContext::readPixelsRgb(std::vector<uint8_t>& into) { readPixels(GL_RGB, 3, into); }
