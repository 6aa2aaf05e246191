#pragma once

#include <QColor>
#include <cstdint>
#include <type_traits>

#include "model/DynamicNetwork.h"
#include "model/Look.h"
#include "model/Playback.h"
#include "platform/Geometry.h"
#include "view/NetworkPainter.h"

// The view's settings in a recording, which has no view: the same getters
// and setters as DynamicNetworkOpenGLView's, on the paint settings the
// frames are drawn with and on the playback the recording ticks. The settings
// table's view rows set either.
class RecordingView {
 public:
  RecordingView(NetworkPaintSettings& paint, Playback& clock) : paint_(paint), clock_(clock) {}

  float animationRate() const { return clock_.animationRate(); }
  void setAnimationRate(float rate) { clock_.setAnimationRate(rate); }
  Rect drawingBounds() const { return paint_.drawingBounds; }
  void setDrawingBounds(Rect bounds) { paint_.drawingBounds = bounds; }
  QColor lineColor() const { return paint_.lineColor; }
  void setLineColor(const QColor& color) { paint_.lineColor = color; }
  QColor pointColor() const { return paint_.pointColor; }
  void setPointColor(const QColor& color) { paint_.pointColor = color; }
  int32_t modelFrameSkip() const { return clock_.modelFrameSkip(); }
  void setModelFrameSkip(int32_t skip) { clock_.setModelFrameSkip(skip); }
  int32_t pointSize() const { return paint_.pointSize; }
  void setPointSize(int32_t size) { paint_.pointSize = size; }
  bool fadeEdges() const { return paint_.fadeEdges; }
  void setFadeEdges(bool fade) { paint_.fadeEdges = fade; }
  double speed() const { return clock_.speed(); }
  void setSpeed(double dataSecondsPerSecond) { clock_.setSpeed(dataSecondsPerSecond); }
  bool follow() const { return paint_.followNodes; }
  void setFollow(bool follow) { paint_.followNodes = follow; }
  // As the view's look, on the paint settings, the playback and its model.
  Look look() const { return look_; }
  void setLook(Look look) {
    look_ = look;
    const LookValues values = applyLook(look, clock_.model());
    clock_.setSpeed(values.speed);
    paint_.fadeEdges = values.fade;
    const auto& [red, green, blue, alpha] = values.lineColor;
    paint_.lineColor = QColor::fromRgbF(red, green, blue, alpha);
    paint_.nodeSize = values.nodeSizeByActivity ? NodeSizeRule::Activity : NodeSizeRule::Fixed;
    paint_.nodeColor = values.nodeColorByRecency ? NodeColorRule::Recency : NodeColorRule::Fixed;
    paint_.labels = values.labels;
    paint_.followNodes = values.follow;
  }
  template <typename T>
  T paintSetting(T NetworkPaintSettings::*field) const {
    return paint_.*field;
  }
  template <typename T>
  void setPaintSetting(T NetworkPaintSettings::*field, const std::type_identity_t<T>& value) {
    paint_.*field = value;
  }

 private:
  NetworkPaintSettings& paint_;
  Playback& clock_;
  Look look_ = Look::kClassic;
};
