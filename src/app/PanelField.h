#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <string>
#include <type_traits>

#include "app/SettingRules.h"
#include "app/TextFieldValues.h"

class DynamicNetworkController;
struct Setting;

// One row of the control panel: a widget of the window and what it does.
// A setting's widget names its row of the settings table (app/SettingsTable.h),
// which shows the value in force in it and gives it what the user chose;
// the panel's other widgets send one of the controller's actions (the
// widget is the action's sender) or only show a value.
//
// The window's one table of rows is panelFields() (app/PanelFields.h).
struct PanelField {
  using Action = void (DynamicNetworkController::*)(QObject* sender);

  QWidget* widget = nullptr;
  // The settings row the widget shows and edits; null for the others.
  const Setting* setting = nullptr;
  // The action the widget sends; null: a setting's, or only a value shown.
  Action action = nullptr;
  // Connects the widget's signal to the action.
  void (*connect)(QWidget* widget, DynamicNetworkController* controller, Action action) = nullptr;
  // Shows the current value in the widget; null: the widget shows none.
  void (*show)(QWidget* widget, const DynamicNetworkController& controller) = nullptr;
};

// The rules of the panel's widgets that are not settings: the data set's
// path, the check box and the button. (The counts are shown as the
// settings' numbers are, app/SettingRules.h.)
namespace panel {

struct PathText {
  using Widget = QLineEdit;
  using Value = std::string;
  static constexpr auto signal = &QLineEdit::editingFinished;
  static void show(QLineEdit* field, const Value& value) { setStringValue(field, value); }
};

// The check box sends its action whenever its state changes (from code
// too), the button when it is pressed.
struct CheckBox {
  using Widget = QCheckBox;
  static constexpr auto signal = &QCheckBox::stateChanged;
};

struct Button {
  using Widget = QPushButton;
  static constexpr auto signal = &QPushButton::clicked;
};

// What a getter works on, and the value it gives: a member function of the
// view or the model, or a function of one of them.
template <typename F>
struct Accessor;
template <typename R, typename C>
struct Accessor<R (C::*)() const> {
  using Target = C;
  using Value = std::decay_t<R>;
};
template <typename R, typename C>
struct Accessor<R (*)(const C&)> {
  using Target = C;
  using Value = std::decay_t<R>;
};

}  // namespace panel
