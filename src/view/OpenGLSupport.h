#pragma once

#include <QString>

class QOpenGLContext;
class QWidget;

// What the view needs of OpenGL: fixed-function drawing, which only a
// compatibility profile context of desktop OpenGL offers.

// The surface format every context of the process gets by default: a
// compatibility profile, a double-buffered surface and a depth buffer of 32
// bits asked (the closest size is given). Call it before the QApplication
// exists.
void setFixedFunctionDefaultSurfaceFormat();

// Whether a context that can draw with fixed-function calls can be made at
// all; when not, `reason` (if given) says why. Needs the QGuiApplication.
bool fixedFunctionOpenGLAvailable(QString* reason);

// Whether `context` lacks the fixed-function pipeline (OpenGL ES, or a core
// profile).
bool lacksFixedFunctionDrawing(const QOpenGLContext& context);

// Logs that the network cannot be drawn and, once the event loop comes back,
// shows a notice saying so across `view`.
void reportNoFixedFunctionDrawing(QWidget* view);
