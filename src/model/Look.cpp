#include "model/Look.h"

#include <cmath>

#include "model/DynamicNetwork.h"

double naturalDuration(double seconds) {
  constexpr double kLadder[] = {60.0,     300.0,     900.0,     1800.0,    3600.0,     10800.0,
                                21600.0,  43200.0,   86400.0,   172800.0,  259200.0,   604800.0,
                                1209600.0, 2592000.0, 7776000.0, 31536000.0};
  if (!(seconds > 0.0)) return kLadder[0];
  double best = kLadder[0];
  double bestDistance = INFINITY;
  for (const double step : kLadder) {
    const double distance = std::fabs(std::log(seconds / step));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = step;
    }
  }
  return best;
}

LookValues lookValuesFor(Look look, double minTime, double maxTime) {
  LookValues values;
  if (look == Look::kClassic) return values;
  const double span = maxTime - minTime;
  const bool spread = std::isfinite(span) && span > 0.0;
  values.window = spread ? naturalDuration(span / 50.0) : 86400.0;
  values.speed = spread ? span / 60.0 : 0.0;
  values.fade = true;
  values.showNodes = NodeLifeRule::kSeen;
  values.placeNew = NewNodePlacement::kNear;
  values.lineColor = {1.0f, 0.82f, 0.5f, 0.5f};
  // Watched on the message log (1899 nodes, three days' window) and on the
  // office example (12 h): the example's teams apart, every node in the
  // followed frame, nothing flung off, and with no edge changing the picture
  // comes to rest within a few seconds; 0.0001 and 0.0002 open the log's core
  // a little more but keep it creeping for a minute and longer.
  values.nodeRepulsion = 0.00005f;
  values.centerPull = 0.2f;
  values.nodeSizeByActivity = true;
  values.nodeColorByRecency = true;
  values.labels = 10;
  values.follow = true;
  return values;
}

LookValues applyLook(Look look, DynamicNetwork* network) {
  if (network == nullptr) return lookValuesFor(look, 0.0, 0.0);
  const LookValues values = lookValuesFor(look, network->minTime(), network->maxTime());
  network->setTimeWindow(values.window);
  network->setNodeLife(values.showNodes);
  network->setPlaceNew(values.placeNew);
  network->setNodeRepulsion(values.nodeRepulsion);
  network->setCenterPull(values.centerPull);
  return values;
}
