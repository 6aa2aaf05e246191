#pragma once

// The reading rules of the settings table (app/SettingsTable.h): for each
// kind of setting, the value it holds, how that value is read from the text
// of a command-line option and written as text, and which panel widget
// shows and edits it.
//
// A rule is a struct with:
//   Value                      the value the owner's getter gives and setter takes
//   Widget                     the panel's widget for it, made by make(parent)
//   connect(widget, context, edited)   calls edited() when the user changes it
//   read(widget) -> Parsed     the value the user chose in the widget
//   show(widget, value)
//   parse(text) -> Parsed      the value of an option's text, or why it is refused
//   text(value)                the value as parse reads it back
//   valueName()                what the help shows for the value ("N", "on|off")
//   takesValue                 false: a flag ("--fade"; "--fade=off" also works)
//   showsStored                true: once set, the widget shows what was stored
//
// Lenient rules (numbers, rectangles) take every text, as the panel's
// number fields always have; strict ones refuse a text that means nothing
// with a reason, which the command line reports as a misuse and the panel
// in its status bar, keeping the setting in force.

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/TextFieldValues.h"
#include "model/Duration.h"
#include "platform/Geometry.h"
#include "platform/NumberText.h"
#include "platform/RectText.h"
#include "platform/qt/ColorWell.h"

// A value read from text or from a widget, or the reason there is none.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string reason;

  static Parsed ok(T v) { return {std::move(v), {}}; }
  static Parsed refused(std::string why) { return {std::nullopt, std::move(why)}; }
};

// A colour as --point-color and --line-color take it: "#rrggbb",
// "#rrggbbaa" (alpha last, as in CSS), a name QColor knows ("red",
// "steelblue", "transparent"), or "r,g,b" / "r,g,b,a" with components from
// 0 to 1 read as the panel's number fields read them. No value for anything
// else.
std::optional<QColor> colorFromText(const std::string& text);
// "#rrggbb", or "#rrggbbaa" for a colour that is not opaque.
std::string textFromColor(const QColor& color);

namespace rule {

// Text fields send their action on Return and when the keyboard focus
// leaves them after an edit.
template <typename Self, typename V>
struct TextField {
  using Value = V;
  using Widget = QLineEdit;
  static constexpr bool takesValue = true;
  static constexpr bool showsStored = false;
  static QLineEdit* make(QWidget* parent) { return new QLineEdit(parent); }
  static void connect(QLineEdit* field, QObject* context, std::function<void()> edited) {
    QObject::connect(field, &QLineEdit::editingFinished, context, std::move(edited));
  }
  static Parsed<V> read(const QLineEdit* field) { return Self::parse(field->text().toStdString()); }
  static void show(QLineEdit* field, const V& value) { field->setText(QString::fromStdString(Self::text(value))); }
};

// Numbers are read leniently (platform/NumberText.h): the leading number,
// 0 when there is none.
struct IntText : TextField<IntText, int32_t> {
  static std::string valueName() { return "N"; }
  static Parsed<Value> parse(const std::string& text) { return Parsed<Value>::ok(intFromText(text)); }
  static std::string text(Value value) { return textFromInt(value); }
  static Parsed<Value> read(const QLineEdit* field) { return Parsed<Value>::ok(intValue(field)); }
  static void show(QLineEdit* field, Value value) { setIntValue(field, value); }
};

// Read as a double, stored as the nearest float.
struct FloatText : TextField<FloatText, float> {
  static std::string valueName() { return "X"; }
  static Parsed<Value> parse(const std::string& text) {
    return Parsed<Value>::ok(static_cast<float>(doubleFromText(text)));
  }
  static std::string text(Value value) { return textFromFloat(value); }
  static Parsed<Value> read(const QLineEdit* field) {
    return Parsed<Value>::ok(static_cast<float>(doubleValue(field)));
  }
  static void show(QLineEdit* field, Value value) { setFloatValue(field, value); }
};

// A rectangle field shows, once set, the rectangle that was stored, in its
// own text form: what the user sees is what the field now holds.
struct RectText : TextField<RectText, Rect> {
  static constexpr bool showsStored = true;
  static std::string valueName() { return "R"; }
  static Parsed<Value> parse(const std::string& text) { return Parsed<Value>::ok(rectFromString(text)); }
  static std::string text(Value value) { return stringFromRect(value); }
  static Parsed<Value> read(const QLineEdit* field) { return parse(stringValue(field)); }
  static void show(QLineEdit* field, Value value) { setStringValue(field, text(value)); }
};

// A strength that is 0 (off) or positive, up to kMax: read as the panel's
// number fields read numbers, then refused with a reason when it is no
// number, below 0, infinite or above kMax (the setting in force is kept).
template <float kMax>
struct StrengthText : TextField<StrengthText<kMax>, float> {
  static std::string valueName() { return "X"; }
  static Parsed<float> parse(const std::string& text) {
    const double value = doubleFromText(text);
    if (value != value) return Parsed<float>::refused("not a number");
    if (value < 0.0) return Parsed<float>::refused("below 0");
    if (value > static_cast<double>(kMax)) {
      return Parsed<float>::refused("above the largest, " + textFromFloat(kMax));
    }
    return Parsed<float>::ok(static_cast<float>(value));
  }
  static std::string text(float value) { return textFromFloat(value); }
};

// Any text (a title, a label).
struct FreeText : TextField<FreeText, std::string> {
  static std::string valueName() { return "TEXT"; }
  static Parsed<Value> parse(const std::string& text) { return Parsed<Value>::ok(text); }
  static std::string text(const Value& value) { return value; }
};

// A text with a meaning of its own (a node name, a list):
// `parseText` gives the value or the reason the text means none, `textOf`
// writes a value as parseText reads it. Shown in a text field.
template <typename V, auto parseText, auto textOf>
struct ParsedText : TextField<ParsedText<V, parseText, textOf>, V> {
  static std::string valueName() { return "TEXT"; }
  static Parsed<V> parse(const std::string& text) { return parseText(text); }
  static std::string text(const V& value) { return textOf(value); }
};

// A length of data time in seconds, as model/Duration.h reads and writes
// it ("7d", "36h", "0"); with `allowAll`, "all" is an infinite length.
template <bool allowAll>
struct DurationText : TextField<DurationText<allowAll>, double> {
  static std::string valueName() { return allowAll ? "DURATION|all" : "DURATION"; }
  static Parsed<double> parse(const std::string& text) {
    const DurationReading reading = readDuration(text, allowAll);
    if (!reading.seconds) return Parsed<double>::refused(reading.reason);
    return Parsed<double>::ok(*reading.seconds);
  }
  static std::string text(double seconds) { return durationText(seconds); }
};

// A colour well sends its action when the user chooses a colour. On the
// command line a colour is strict: colorFromText or a misuse.
struct Colour {
  using Value = QColor;
  using Widget = ColorWell;
  static constexpr bool takesValue = true;
  static constexpr bool showsStored = false;
  static std::string valueName() { return "C"; }
  static ColorWell* make(QWidget* parent) { return new ColorWell(parent); }
  static void connect(ColorWell* well, QObject* context, std::function<void()> edited) {
    QObject::connect(well, &ColorWell::colorChosen, context, std::move(edited));
  }
  static Parsed<Value> read(const ColorWell* well) { return Parsed<Value>::ok(well->color()); }
  static void show(ColorWell* well, const Value& value) { well->setColor(value); }
  static Parsed<Value> parse(const std::string& text) {
    if (const auto color = colorFromText(text)) return Parsed<Value>::ok(*color);
    return Parsed<Value>::refused("#rrggbb, #rrggbbaa, a colour name or r,g,b[,a] from 0 to 1");
  }
  static std::string text(const Value& value) { return textFromColor(value); }
};

// On or off: a check box in the panel (sent when the user toggles it), a
// flag on the command line ("--fade", or "--fade=on", "--fade=off").
struct Flag {
  using Value = bool;
  using Widget = QCheckBox;
  static constexpr bool takesValue = false;
  static constexpr bool showsStored = false;
  static std::string valueName() { return "on|off"; }
  static QCheckBox* make(QWidget* parent) { return new QCheckBox(parent); }
  static void connect(QCheckBox* box, QObject* context, std::function<void()> edited) {
    QObject::connect(box, &QCheckBox::clicked, context, std::move(edited));
  }
  static Parsed<Value> read(const QCheckBox* box) { return Parsed<Value>::ok(box->isChecked()); }
  static void show(QCheckBox* box, Value value) { box->setChecked(value); }
  static Parsed<Value> parse(const std::string& text) {
    for (const char* on : {"on", "yes", "true", "1"}) {
      if (text == on) return Parsed<Value>::ok(true);
    }
    for (const char* off : {"off", "no", "false", "0"}) {
      if (text == off) return Parsed<Value>::ok(false);
    }
    return Parsed<Value>::refused("on or off");
  }
  static std::string text(Value value) { return value ? "on" : "off"; }
};

// One of a few named values, in a combo box (sent when the user picks one)
// and by name on the command line. `Names` gives the value type and the
// choices in the order the combo box lists them:
//   struct Looks {
//     using Value = Look;
//     static constexpr std::array choices{std::pair{"classic", Look::Classic}, ...};
//   };
template <typename Names>
struct Choice {
  using Value = typename Names::Value;
  using Widget = QComboBox;
  static constexpr bool takesValue = true;
  static constexpr bool showsStored = false;
  // The names joined by `between`.
  static std::string names(const char* between) {
    std::string joined;
    for (const auto& [name, value] : Names::choices) {
      if (!joined.empty()) joined.append(between);
      joined.append(name);
    }
    return joined;
  }
  static std::string valueName() { return names("|"); }
  static QComboBox* make(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto& [name, value] : Names::choices) box->addItem(QString::fromUtf8(name));
    return box;
  }
  static void connect(QComboBox* box, QObject* context, std::function<void()> edited) {
    QObject::connect(box, &QComboBox::activated, context, std::move(edited));
  }
  static Parsed<Value> read(const QComboBox* box) {
    const int index = box->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= Names::choices.size()) return Parsed<Value>::refused("nothing chosen");
    return Parsed<Value>::ok(Names::choices[static_cast<size_t>(index)].second);
  }
  static void show(QComboBox* box, const Value& value) {
    for (size_t i = 0; i < Names::choices.size(); ++i) {
      if (Names::choices[i].second == value) box->setCurrentIndex(static_cast<int>(i));
    }
  }
  static Parsed<Value> parse(const std::string& text) {
    for (const auto& [name, value] : Names::choices) {
      if (text == name) return Parsed<Value>::ok(value);
    }
    return Parsed<Value>::refused("one of " + names(", "));
  }
  static std::string text(const Value& value) {
    for (const auto& [name, choice] : Names::choices) {
      if (choice == value) return name;
    }
    return {};
  }
};

}  // namespace rule
