// The view's tests need a QApplication, made after the default surface
// format is set. Listing the tests (which the build does, without a display)
// needs neither.

#include <gtest/gtest.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "support/TestSupport.h"
#include "view/DynamicNetworkOpenGLView.h"

void registerNoOpenGLChildTests();  // NoOpenGLTest.cpp

namespace {

// The OpenGL driver libraries are loaded when the first context is made and
// unloaded again at the end; LeakSanitizer then finds the blocks that only
// their globals pointed to and reports them as leaks of an unknown module.
// Making one context first and pinning every library loaded by then keeps
// them (and those blocks' roots) for the life of the process.
void pinGraphicsLibraries() {
  {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (context.create() && context.makeCurrent(&surface)) context.doneCurrent();
  }
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DYNNET_VIEW_TEST_CHILD")) registerNoOpenGLChildTests();
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  dynnet_test::setTimeZone("UTC0");
  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  // The tests of a platform without fixed-function OpenGL run this program
  // again with a core profile as every context's default.
  const char* profile = std::getenv("DYNNET_VIEW_TEST_PROFILE");
  if (profile && std::strcmp(profile, "core") == 0) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setVersion(3, 3);
    QSurfaceFormat::setDefaultFormat(format);
  }
  QApplication app(argc, argv);
  pinGraphicsLibraries();
  return RUN_ALL_TESTS();
}
