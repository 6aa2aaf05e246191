// What the view needs of OpenGL before any view exists: the default surface
// format, and whether a usable context can be had at all.

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "view/DynamicNetworkOpenGLView.h"

void DynamicNetworkOpenGLView::setDefaultSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setDepthBufferSize(32);  // the closest size available is given
  QSurfaceFormat::setDefaultFormat(format);
}

bool DynamicNetworkOpenGLView::openGLAvailable(QString* reason) {
  auto refuse = [reason](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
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
  context.doneCurrent();
  if (reason) reason->clear();
  return true;
}
