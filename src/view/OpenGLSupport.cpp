/*
 * Sets up, tests for and reports on the fixed-function OpenGL that the view draws with. The
 * availability test makes a trial context from the process's default format, so that format has to
 * be set beforehand for the answer to match what the view will get.
 */
#include "view/OpenGLSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/SystemLog.h"

void setFixedFunctionDefaultSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setDepthBufferSize(32);  // the closest size available is given
  QSurfaceFormat::setDefaultFormat(format);
}

bool lacksFixedFunctionDrawing(const QOpenGLContext& context) {
  // Looks at the format the context really got, which may differ from the one requested.
  return context.isOpenGLES() || context.format().profile() == QSurfaceFormat::CoreProfile;
}

bool fixedFunctionOpenGLAvailable(QString* reason) {
  auto refuse = [reason](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
  // Creating a context needs the platform plugin that a QGuiApplication loads; a plain
  // QCoreApplication or none at all is refused here.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    return refuse(QStringLiteral("there is no graphical application to make it for"));
  }
  QOpenGLContext context;
  context.setFormat(QSurfaceFormat::defaultFormat());
  if (!context.create()) {
    return refuse(QStringLiteral("no OpenGL context can be created on this display"));
  }
  if (context.isOpenGLES()) {
    return refuse(QStringLiteral("only OpenGL ES is available, without fixed-function drawing"));
  }
  if (context.format().profile() == QSurfaceFormat::CoreProfile) {
    return refuse(QStringLiteral("only a core profile context is available, "
                                 "without fixed-function drawing"));
  }
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) {
    return refuse(QStringLiteral("the OpenGL context cannot be made current"));
  }
  // Locals are destroyed in reverse order, so the surface goes before the context; releasing it
  // first keeps it from being destroyed while current.
  context.doneCurrent();
  if (reason) reason->clear();
  return true;
}

void reportNoFixedFunctionDrawing(QWidget* view) {
  systemLog("No OpenGL context with fixed-function drawing could be made: "
            "the network cannot be drawn.");
  // The notice is made after the paint that found the failure, not inside it.
  QMetaObject::invokeMethod(
      view,
      [view] {
        auto* notice = new QLabel(
            QCoreApplication::translate("DynamicNetworkOpenGLView",
                                        "OpenGL with fixed-function drawing is not available "
                                        "here: the network cannot be drawn."),
            view);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        // The layout installs itself on the view and stretches the notice as the view is resized.
        auto* layout = new QVBoxLayout(view);
        layout->addWidget(notice);
        notice->show();
      },
      Qt::QueuedConnection);
}
