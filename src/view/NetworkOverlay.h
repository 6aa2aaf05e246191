#pragma once

#include <QImage>
#include <QSize>

class DynamicNetwork;
class QPainter;
struct NetworkPaintSettings;
struct NodeLooks;

// What a frame shows over the network, drawn with Qt in pixels (y
// downwards) over a picture of the whole viewport, so that the window, its
// exported picture and a recording show the same: the labels of the
// busiest shown nodes (white with a dark halo, beside their nodes: to the
// right, or where that is off the view or taken, to the left, above or
// below; none over another nor over the title or the legend), the title at the top
// left, and the legend of the size and colour rules at the bottom right.
// Draws nothing without a model, or when hasOverlay(settings) is false.
// The labels and the legend read `looks` (frameNodeLooks, the same the
// network was drawn with), or when none are given, looks worked out here.
void paintOverlay(QPainter& painter, QSize size, const DynamicNetwork* model,
                  const NetworkPaintSettings& settings, const NodeLooks* looks = nullptr);

// The overlay of a frame of `size` pixels on a transparent picture
// (premultiplied RGBA, top row first); a null picture when there is none.
QImage overlayImage(QSize size, const DynamicNetwork* model, const NetworkPaintSettings& settings,
                    const NodeLooks* looks = nullptr);

// Draws `overlay` (as overlayImage makes it) over the current OpenGL frame
// of the same size in pixels, blended, with fixed-function calls; the
// projection is left as the frame's own.
void drawOverlayOnFrame(const QImage& overlay);

// Draws the overlay into a frame of RGB bytes (top row first), as a
// recording holds it.
void paintOverlayOnRgb(unsigned char* rgb, int width, int height, const DynamicNetwork* model,
                       const NetworkPaintSettings& settings, const NodeLooks* looks = nullptr);
