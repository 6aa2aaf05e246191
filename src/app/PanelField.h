#pragma once

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <cstdint>
#include <string>
#include <type_traits>

#include "app/TextFieldValues.h"
#include "platform/Geometry.h"
#include "platform/RectText.h"
#include "platform/qt/ColorWell.h"

class DynamicNetwork;
class DynamicNetworkController;
class DynamicNetworkOpenGLView;

// One row of the control panel: a widget of the window, the controller's
// action that the widget sends when the user changes it (the widget is the
// action's sender), and how the panel shows the current value in it.
//
// Rows are made by the functions of app/PanelFields.h, from a reading rule
// (below) and the getter and setter of the view or the model; they check at
// compile time that the widget, the rule, the getter and the setter fit one
// another. The window's one table of rows is panelFields().
struct PanelField {
  using Action = void (DynamicNetworkController::*)(QObject* sender);

  QWidget* widget = nullptr;
  Action action = nullptr;  // null: the widget only shows a value
  // Connects the widget's signal to the action.
  void (*connect)(QWidget* widget, DynamicNetworkController* controller, Action action) = nullptr;
  // Shows the current value in the widget; null: the widget shows none.
  void (*show)(QWidget* widget, const DynamicNetworkController& controller) = nullptr;
};

// Reading rules: what kind of widget a field is, which of its signals sends
// the action, and how a value is read from it and shown in it.
namespace panel {

// Text fields send their action on Return and when the keyboard focus leaves
// them after an edit. Numbers are read leniently (platform/NumberText.h).
struct IntText {
  using Widget = QLineEdit;
  using Value = int32_t;
  static constexpr auto signal = &QLineEdit::editingFinished;
  static constexpr bool showsStored = false;
  static Value read(const QLineEdit* field) { return intValue(field); }
  static void show(QLineEdit* field, Value value) { setIntValue(field, value); }
};

struct FloatText {
  using Widget = QLineEdit;
  using Value = float;
  static constexpr auto signal = &QLineEdit::editingFinished;
  static constexpr bool showsStored = false;
  static Value read(const QLineEdit* field) { return static_cast<float>(doubleValue(field)); }
  static void show(QLineEdit* field, Value value) { setFloatValue(field, value); }
};

// A rectangle field shows, once set, the rectangle that was stored, in its
// own text form: what the user sees is what the field now holds.
struct RectText {
  using Widget = QLineEdit;
  using Value = Rect;
  static constexpr auto signal = &QLineEdit::editingFinished;
  static constexpr bool showsStored = true;
  static Value read(const QLineEdit* field) { return rectFromString(stringValue(field)); }
  static void show(QLineEdit* field, Value value) { setStringValue(field, stringFromRect(value)); }
};

struct PathText {
  using Widget = QLineEdit;
  using Value = std::string;
  static constexpr auto signal = &QLineEdit::editingFinished;
  static constexpr bool showsStored = false;
  static Value read(const QLineEdit* field) { return stringValue(field); }
  static void show(QLineEdit* field, const Value& value) { setStringValue(field, value); }
};

// A colour well sends its action when the user chooses a colour.
struct Colour {
  using Widget = ColorWell;
  using Value = QColor;
  static constexpr auto signal = &ColorWell::colorChosen;
  static constexpr bool showsStored = false;
  static Value read(const ColorWell* well) { return well->color(); }
  static void show(ColorWell* well, const Value& value) { well->setColor(value); }
};

// Controls that hold no value of the view or the model: the check box sends
// its action whenever its state changes (from code too), the button when it
// is pressed.
struct CheckBox {
  using Widget = QCheckBox;
  static constexpr auto signal = &QCheckBox::stateChanged;
};

struct Button {
  using Widget = QPushButton;
  static constexpr auto signal = &QPushButton::clicked;
};

// What a getter or setter works on, and the value it takes or gives: a
// member function of the view or the model, or a function of one of them.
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
template <typename C, typename A>
struct Accessor<void (C::*)(A)> {
  using Target = C;
  using Value = std::decay_t<A>;
};

}  // namespace panel
