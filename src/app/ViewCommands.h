#pragma once

// The view's commands that the window's menus, the node finder and the
// loads use: fit, zoom about the centre, select a node as a click on it
// would, clear the selection, and the view's per-frame and drawing-bounds
// signals.
//
// Each one calls the view's own member of that name where the view has it;
// for a view without it, a stand-in made of the view's older public calls
// (setDrawingBounds, a synthesized press) does the same. The stand-ins go
// once every view in use has the members.

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "model/DynamicNetwork.h"
#include "platform/Geometry.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace view_commands {

namespace detail {

// A press of the primary button at `at` (view coordinates, origin at the
// bottom-left): the view picks there as it picks under a user's press.
template <typename View>
void pressAt(View& view, Point at) {
  const QPointF position(static_cast<double>(at.x), static_cast<double>(view.height()) - at.y);
  QMouseEvent press(QEvent::MouseButtonPress, position, view.mapToGlobal(position), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, position, view.mapToGlobal(position), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &release);
}

// Calls `handler` as each paint event of `view` begins.
class PaintWatcher : public QObject {
 public:
  PaintWatcher(QWidget* view, std::function<void()> handler)
      : QObject(view), handler_(std::move(handler)) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() == QEvent::Paint) handler_();
    return false;
  }

 private:
  std::function<void()> handler_;
};

}  // namespace detail

// The drawing bounds set to the nodes' bounding box with a margin.
template <typename View = DynamicNetworkOpenGLView>
void fitToNodes(View& view) {
  if constexpr (requires { view.fitToNodes(); }) {
    view.fitToNodes();
  } else {
    if (view.model() == nullptr || view.model()->nodes().empty()) return;
    float left = std::numeric_limits<float>::infinity(), bottom = left;
    float right = -left, top = -left;
    for (const Node& node : view.model()->nodes()) {
      if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
      left = std::min(left, node.x);
      right = std::max(right, node.x);
      bottom = std::min(bottom, node.y);
      top = std::max(top, node.y);
    }
    if (!(left <= right)) return;
    const float width = std::max(right - left, 0.01f);
    const float height = std::max(top - bottom, 0.01f);
    const float margin = 0.05f * std::max(width, height);
    view.setDrawingBounds(Rect{{left - margin - (width - (right - left)) / 2.0f,
                                bottom - margin - (height - (top - bottom)) / 2.0f},
                               {width + 2.0f * margin, height + 2.0f * margin}});
  }
}

// The drawing bounds made `factor` times smaller about their centre (a
// factor above 1 zooms in).
template <typename View = DynamicNetworkOpenGLView>
void zoomBy(View& view, float factor) {
  if constexpr (requires { view.zoomBy(factor); }) {
    view.zoomBy(factor);
  } else {
    const Rect b = view.drawingBounds();
    const float width = b.size.width / factor;
    const float height = b.size.height / factor;
    const float centreX = b.origin.x + b.size.width / 2.0f;
    const float centreY = b.origin.y + b.size.height / 2.0f;
    view.setDrawingBounds(Rect{{centreX - width / 2.0f, centreY - height / 2.0f}, {width, height}});
  }
}

// Selects node `id` as a click on it would: highlight and name label.
template <typename View = DynamicNetworkOpenGLView>
void selectNode(View& view, int32_t id) {
  if constexpr (requires { view.selectNode(id); }) {
    view.selectNode(id);
  } else {
    DynamicNetwork* model = view.model();
    if (model == nullptr || id < 0 || static_cast<size_t>(id) >= model->nodes().size()) return;
    const Node& node = model->nodes()[static_cast<size_t>(id)];
    const Rect b = view.drawingBounds();
    detail::pressAt(view, Point{(node.x - b.origin.x) / b.size.width * static_cast<float>(view.width()),
                                (node.y - b.origin.y) / b.size.height * static_cast<float>(view.height())});
  }
}

// No node selected, no name shown.
template <typename View = DynamicNetworkOpenGLView>
void clearSelection(View& view) {
  if constexpr (requires { view.clearSelection(); }) {
    view.clearSelection();
  } else {
    if (view.selectedNode() < 0 && (view.selectedEmployee() == nullptr ||
                                    view.selectedEmployee()->text().isEmpty())) {
      return;
    }
    // A press far outside every node's pick radius picks nothing.
    detail::pressAt(view, Point{-1e7f, -1e7f});
  }
}

// Calls `handler` (with `context` as its context) after every frame the
// view draws.
template <typename View = DynamicNetworkOpenGLView>
void onFrameDrawn(View& view, QObject* context, std::function<void()> handler) {
  if constexpr (requires { &View::frameDrawn; }) {
    QObject::connect(&view, &View::frameDrawn, context, [handler = std::move(handler)] { handler(); });
  } else {
    (void)context;
    new detail::PaintWatcher(&view, std::move(handler));
  }
}

// Calls `handler` whenever the view's drawing bounds change, where the view
// says so; gives whether it does (without it, whoever changes the bounds
// shows them).
template <typename View = DynamicNetworkOpenGLView>
bool onDrawingBoundsChanged(View& view, QObject* context, std::function<void()> handler) {
  if constexpr (requires { &View::drawingBoundsChanged; }) {
    QObject::connect(&view, &View::drawingBoundsChanged, context,
                     [handler = std::move(handler)] { handler(); });
    return true;
  } else {
    (void)view;
    (void)context;
    (void)handler;
    return false;
  }
}

}  // namespace view_commands
