#pragma once

#include <QLabel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "model/NodeActivity.h"

class DynamicNetwork;

// The details of the selected node, in a box over the view's top-left
// corner (light text on a dark box, as the name label): its name,
// group, active edges now, edges in all, first and last time seen (in the
// zone dates are shown in) and its five most frequent partners. The
// whole-data-set part of the story is worked out once a selection (one
// pass over the edges), the active edges now on each refresh from the
// active edges alone; nothing at all while no node is selected. The box
// shows itself when a node is selected and hides when none is.
class NodeDetails : public QLabel {
  Q_OBJECT

 public:
  // `dateText` gives a time as the window shows dates.
  NodeDetails(std::function<const DynamicNetwork*()> model, std::function<std::string(double)> dateText,
              QWidget* view);

  // The node selected now (-1: none).
  void select(int32_t id);
  // The model's time may have moved: the active edges now follow.
  void refresh();
  int32_t node() const { return story_.id; }
  // The text shown as plain text, for tests and the accessible name.
  QString text() const;

 private:
  void show(const NodeStory& story);

  std::function<const DynamicNetwork*()> model_;
  std::function<std::string(double)> dateText_;
  NodeStory story_;
  QString plain_;
  double shownTime_ = 0.0;
  size_t shownActive_ = 0;
};
