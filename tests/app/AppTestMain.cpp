// The window's tests need a QApplication, made after the default surface
// format is set. Listing the tests (which the build does, without a display)
// needs neither.

#include <gtest/gtest.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <dlfcn.h>
#include <link.h>

#include "TestSupport.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// Mesa's driver is loaded with the first OpenGL context and unloaded at
// exit; the sanitizer build's leak checker then takes the blocks that only
// the driver's globals pointed to for leaks of an unknown module. One
// context made at the start, and every library loaded by then pinned,
// keeps the driver mapped for the life of the process.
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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // The data sets of the tests are read in a fixed zone.
  dynnet_test::setTimeZone("UTC0");
  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  QApplication app(argc, argv);
  keepGraphicsLibrariesMapped();
  return RUN_ALL_TESTS();
}
