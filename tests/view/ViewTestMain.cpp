// The view's tests need a QApplication, made after the default surface
// format is set. Listing the tests (which the build does, without a display)
// needs neither.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>

#include <cstdlib>
#include <cstring>

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "view/DynamicNetworkOpenGLView.h"

void registerNoOpenGLChildTests();  // NoOpenGLTest.cpp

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
  dynnet_test::keepGraphicsLibrariesMapped();
  return dynnet_test::runAllTestsThenCheckLeaks();
}
