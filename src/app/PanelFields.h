#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <vector>

#include "app/DynamicNetworkController.h"
#include "app/PanelField.h"
#include "app/SettingsTable.h"

namespace Ui {
class MainWindow;
}

// The control panel as one table: the data set's field, the counts, the
// "Animate" check box and the button, then a row for each setting of
// `settings` that the panel shows. A setting's widget is the window's own
// from MainWindow.ui when it has one of the row's widget name, else one
// made from the row (its label, its help as the tool tip) at the end of
// its group: a new setting needs no change of MainWindow.ui.
std::vector<PanelField> panelFields(Ui::MainWindow& ui, const SettingsTable& settings = settingsTable());

// The rows of the table that are not settings, made from a rule of
// app/PanelField.h and the getter of the view or the model (or a function
// of one of them, for a value shown in a form of the panel's own).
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
                "the getter gives the value its rule shows");
  if (const auto* object = controller.target<typename Get::Target>()) {
    Rule::show(static_cast<typename Rule::Widget*>(widget), std::invoke(getter, *object));
  }
}

// A field that the panel shows from `getter` and that sends `action`.
template <typename Rule, auto getter>
PanelField field(typename Rule::Widget* widget, PanelField::Action action) {
  return {widget, nullptr, action, &connectAction<Rule>, &showValue<Rule, getter>};
}

// A value the panel only shows.
template <typename Rule, auto getter>
PanelField shown(typename Rule::Widget* widget) {
  return {widget, nullptr, nullptr, nullptr, &showValue<Rule, getter>};
}

// A control that only sends `action`.
template <typename Rule>
PanelField control(typename Rule::Widget* widget, PanelField::Action action) {
  return {widget, nullptr, action, &connectAction<Rule>, nullptr};
}

// The widget of a settings row: `widget` as the row's rule shows it.
inline PanelField settingField(QWidget* widget, const Setting& row) { return {widget, &row, nullptr, nullptr, nullptr}; }

}  // namespace panel
