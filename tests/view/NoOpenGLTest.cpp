// Where OpenGL cannot draw the network, the program says so instead of
// showing a dead view. These tests run this test program again in a child
// process whose OpenGL is crippled: with no OpenGL on the display at all, or
// with core profile contexts only (no fixed-function drawing). The child's
// checks are registered as tests only in the child (registerNoOpenGLChildTests).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>

#include <cstdlib>
#include <iostream>
#include <string>

#include "ViewTestSupport.h"

namespace {

void noContextAtAll() {
  QString reason;
  EXPECT_FALSE(DynamicNetworkOpenGLView::openGLAvailable(&reason));
  EXPECT_FALSE(reason.isEmpty());
  std::cout << "reason: " << reason.toStdString() << "\n";
  // A view that is never shown makes no context and draws nothing, quietly.
  DynamicNetworkOpenGLView view;
  view.resize(100, 100);
  EXPECT_TRUE(view.grabFramebuffer().isNull());
}

void coreProfileOnly() {
  QString reason;
  EXPECT_FALSE(DynamicNetworkOpenGLView::openGLAvailable(&reason));
  EXPECT_NE(reason.toStdString().find("core profile"), std::string::npos) << reason.toStdString();

  view_test::ViewWindow shown(400, 300);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  view_test::addNode(model, 0.5f, 0.5f);
  view.setModel(&model);
  QLabel* notice = nullptr;
  EXPECT_TRUE(view_test::waitUntil([&] {
    for (QLabel* label : view.findChildren<QLabel*>()) {
      if (label != view.selectedEmployee() && label->isVisible()) notice = label;
    }
    return notice != nullptr;
  }));
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->text().indexOf("OpenGL"), -1);
  EXPECT_GT(notice->width(), 200);
}

struct ChildRun {
  int exitCode = -1;
  std::string out, err;
};

ChildRun runChild(const char* test, const char* variable, const char* value) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DYNNET_VIEW_TEST_CHILD", "1");
  environment.insert(variable, value);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=") + test});
  ChildRun run;
  if (!child.waitForFinished(120000)) {
    child.kill();
    child.waitForFinished();
  }
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.out = child.readAllStandardOutput().toStdString();
  run.err = child.readAllStandardError().toStdString();
  return run;
}

void expectChildPassed(const ChildRun& run) {
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace

TEST(NoOpenGL, NoContextAtAllIsReportedBeforeAnyWindow) {
  const ChildRun run = runChild("NoOpenGLChild.NoContextAtAll", "QT_XCB_GL_INTEGRATION", "none");
  expectChildPassed(run);
  EXPECT_NE(run.out.find("reason: no OpenGL context can be created"), std::string::npos) << run.out;
}

TEST(NoOpenGL, AContextWithoutFixedFunctionDrawingIsShownAndLogged) {
  const ChildRun run =
      runChild("NoOpenGLChild.CoreProfileOnly", "DYNNET_VIEW_TEST_PROFILE", "core");
  expectChildPassed(run);
  EXPECT_NE(run.err.find("] No OpenGL context with fixed-function drawing could be made"),
            std::string::npos)
      << run.err;
}


// Called by the test main in the child process, before the tests run.
void registerNoOpenGLChildTests() {
  struct Check : testing::Test {
    explicit Check(void (*check)()) : check_(check) {}
    void TestBody() override { check_(); }
    void (*check_)();
  };
  testing::RegisterTest("NoOpenGLChild", "NoContextAtAll", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test* { return new Check(noContextAtAll); });
  testing::RegisterTest("NoOpenGLChild", "CoreProfileOnly", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test* { return new Check(coreProfileOnly); });
}
