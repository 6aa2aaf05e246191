// A recorded frame is the window's picture: the same model and settings
// drawn by the window's view (read back with grabFramebuffer) and by the
// recording into its off-screen context give the same pixels. Needs a
// display for the window (one of its own under ctest).

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cstring>
#include <vector>

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "app/Recorder.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"
#include "view/OffscreenContext.h"

namespace {

unsigned fixedSeed() { return 42; }

}  // namespace

TEST(RecordedFrame, EqualsTheWindowsViewAtTheSameSizeAndState) {
  RepelCounter repel;
  RandomSeeder seeder;
  seeder.setSource(&fixedSeed);
  DynamicNetwork model(repel, seeder);
  dynnet_test::standardErrorOf([&] { model.setPath(dynnet_test::fixturePath("example.tsv")); });
  ASSERT_EQ(model.nodeCount(), 3);
  model.setTime(model.nextTimeInterval());  // nodes moved, edges active

  const std::vector<GivenSetting> defaults;
  const std::vector<GivenSetting> chosen =
      parseCommandLine({"--drawing-bounds", "{{-0.2, -0.1}, {1.5, 1.3}}", "--point-size", "9", "--point-color",
                        "#28c85a", "--line-color", "0.9,0.8,0.1,0.5"})
          .settings;
  ASSERT_EQ(chosen.size(), 4u);
  for (const std::vector<GivenSetting>* request : {&defaults, &chosen}) {
    // The recording's settings...
    NetworkPaintSettings paint;
    TickCounter ticks;
    Playback clock(ticks);
    applyRecordSettings(*request, model, paint, clock);

    // ...given to the window's view through its setters.
    DynamicNetworkOpenGLView view;
    view.resize(240, 180);
    view.setModel(&model);
    view.setDrawingBounds(paint.drawingBounds);
    view.setPointSize(paint.pointSize);
    view.setPointColor(paint.pointColor);
    view.setLineColor(paint.lineColor);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), QSize(240, 180));
    // The window's context goes out of this thread's hands, so that the
    // off-screen one can be made current.
    view.doneCurrent();

    OffscreenContext context(240, 180);
    ASSERT_TRUE(context.isValid()) << context.error();
    std::vector<uint8_t> recorded;
    ASSERT_TRUE(renderFrame(context, &model, paint, recorded));

    std::vector<uint8_t> seen(recorded.size());
    for (int y = 0; y < shown.height(); ++y) {
      std::memcpy(seen.data() + static_cast<size_t>(y) * 240 * 3, shown.constScanLine(y), 240 * 3);
    }
    size_t lit = 0;
    for (const uint8_t byte : recorded) lit += byte != 0;
    EXPECT_GT(lit, 3u * 16u) << "the frame shows too little to compare";
    EXPECT_TRUE(seen == recorded) << "the recorded frame differs from the window's picture";
  }
}
