#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <vector>

#include "app/DynamicNetworkController.h"
#include "app/PanelField.h"

namespace Ui {
class MainWindow;
}

// The control panel as one table: a row per widget of the panel, in the
// panel's order (see PanelFields.cpp). Adding a field to the panel is its
// widget in MainWindow.ui and its row in the table.
std::vector<PanelField> panelFields(Ui::MainWindow& ui);

// The rows of the table, made from a reading rule of app/PanelField.h and
// the getter and setter of the view or the model (or a function of one of
// them, for a value shown in a form of the panel's own).
namespace panel {

template <typename Rule>
void connectAction(QWidget* widget, DynamicNetworkController* controller, PanelField::Action action) {
  auto* sender = static_cast<typename Rule::Widget*>(widget);
  QObject::connect(sender, Rule::signal, controller,
                   [controller, sender, action] { std::invoke(action, controller, sender); });
}

template <typename Rule, auto getter>
void showValue(QWidget* widget, const DynamicNetworkController& controller) {
  using Get = Accessor<decltype(getter)>;
  static_assert(std::is_same_v<typename Get::Value, typename Rule::Value>,
                "the getter gives the value its reading rule shows");
  if (const auto* object = controller.target<typename Get::Target>()) {
    Rule::show(static_cast<typename Rule::Widget*>(widget), std::invoke(getter, *object));
  }
}

// A setting that the panel shows from `getter` and that the widget sets
// through `action`, one of the controller's named actions.
template <typename Rule, auto getter>
PanelField setting(typename Rule::Widget* widget, PanelField::Action action) {
  return {widget, action, &connectAction<Rule>, &showValue<Rule, getter>};
}

// A setting shown from `getter` and set with `setter`, through the
// controller's plain action: a field that needs nothing else.
template <typename Rule, auto setter, auto getter>
PanelField setting(typename Rule::Widget* widget) {
  return setting<Rule, getter>(widget, &DynamicNetworkController::setValue<Rule, setter, getter>);
}

// A value the panel only shows.
template <typename Rule, auto getter>
PanelField shown(typename Rule::Widget* widget) {
  return {widget, nullptr, nullptr, &showValue<Rule, getter>};
}

// A control that only sends `action`.
template <typename Rule>
PanelField control(typename Rule::Widget* widget, PanelField::Action action) {
  return {widget, action, &connectAction<Rule>, nullptr};
}

}  // namespace panel
