// The window's tests need a QApplication, made after the default surface
// format is set. Listing the tests (which the build does, without a display)
// needs neither.

#include <gtest/gtest.h>

#include <QApplication>

#include "TestSupport.h"
#include "QtTestSupport.h"
#include "view/DynamicNetworkOpenGLView.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // The data sets of the tests are read in a fixed zone.
  dynnet_test::setTimeZone("UTC0");
  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  QApplication app(argc, argv);
  dynnet_test::keepGraphicsLibrariesMapped();
  return dynnet_test::runAllTestsThenCheckLeaks();
}
