#pragma once

// The settings table: every setting of the program is one row, and the
// panel (its widgets, their wiring and refresh), the command lines of the
// window and of a recording, --help and the recording's application of
// settings all walk it. Adding a setting is one row in SettingsTable.cpp
// plus its owner's getter and setter (for a view setting also
// RecordingView's, the view's stand-in in a recording), or, for a setting
// of the picture that is a field of NetworkPaintSettings, one row and that
// field (paintSetting below).
//
// A row: its name ("point-size": the option --point-size, the panel widget
// "pointSize"), its owner (the view or the model), its reading rule (its
// type, app/SettingRules.h), its default (as the option takes it), its help
// line, and its panel widget: the window's own from MainWindow.ui when it
// has one of that name, else one the panel makes from the row, with the
// row's label, in the row's group.

#include <QObject>
#include <QWidget>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/RecordingView.h"
#include "app/SettingRules.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

enum class SettingOwner { View, Model };

// The panel's group boxes (MainWindow.ui), in which a row's widget stands.
enum class PanelGroup { Data, Animation, Layout, Drawing };

// What the rows get and set: the view (the window's, or a recording's
// stand-in) and the model. A row whose owner is missing does nothing.
struct SettingTargets {
  DynamicNetworkOpenGLView* view = nullptr;
  RecordingView* recordingView = nullptr;
  DynamicNetwork* model = nullptr;
};

// What a row says of its setting besides its rule and accessors.
struct SettingInfo {
  const char* name;          // lower case words joined by '-'
  const char* label;         // the panel's label, for a widget made from the row
  PanelGroup group;
  const char* defaultText;   // the owner's default, as the option takes it
  const char* help;          // one line for --help
  const char* valueName = nullptr;  // what --help shows for the value; null: the rule's
  bool inPanel = true;       // false: an option only
};

struct Setting {
  SettingInfo info;
  SettingOwner owner;
  bool takesValue = true;
  std::string valueName;

  // "--point-size".
  std::string option() const;
  // "pointSize": the widget's object name.
  std::string widgetName() const;

  // The reason `text` is refused as the setting's value; empty when taken.
  std::string (*check)(const std::string& text) = nullptr;
  // Reads `text` (taken by check) and hands the value to the owner.
  void (*apply)(const SettingTargets& targets, const std::string& text) = nullptr;
  // The value in force, as the option takes it; empty without the owner.
  std::string (*textInForce)(const SettingTargets& targets) = nullptr;
  // Whether the owner holds the value of `text` (taken by check).
  bool (*holds)(const SettingTargets& targets, const std::string& text) = nullptr;
  bool holdsDefault(const SettingTargets& targets) const { return holds(targets, info.defaultText); }

  // The panel: a widget for the row, the signal of a user's change, the
  // value in force shown in it, and the widget's value given to the owner
  // (the reason, when the value is refused: nothing changes then and the
  // widget shows the value in force again).
  QWidget* (*makeWidget)(QWidget* parent) = nullptr;
  // Whether `widget` is of the kind the row's rule shows.
  bool (*fits)(const QWidget* widget) = nullptr;
  void (*connect)(QWidget* widget, QObject* context, std::function<void()> edited) = nullptr;
  void (*show)(QWidget* widget, const SettingTargets& targets) = nullptr;
  std::string (*edit)(QWidget* widget, const SettingTargets& targets) = nullptr;
};

using SettingsTable = std::vector<Setting>;

// The program's settings, in the order --help lists them.
const SettingsTable& settingsTable();
// The row of `name` ("point-size"), or null.
const Setting* findSetting(const std::string& name, const SettingsTable& table = settingsTable());

// A setting's value given on a command line (checked by its row).
struct GivenSetting {
  const Setting* setting;
  std::string text;
  bool operator==(const GivenSetting&) const = default;
};

// Hands each given value to its owner, in the order given (a later value
// of a setting replaces an earlier one), a look before all others, so that a
// setting given beside a look overrides the look's value for it.
void applySettings(const std::vector<GivenSetting>& given, const SettingTargets& targets);

// ---- Making rows -------------------------------------------------------------

namespace settings_detail {

template <typename Rule, SettingOwner owner, typename Get, typename Set>
struct Row {
  using Value = typename Rule::Value;

  // Calls `f` on the owner in `targets`, when there is one.
  template <typename F>
  static void withOwner(const SettingTargets& targets, F&& f) {
    if constexpr (owner == SettingOwner::Model) {
      if (targets.model != nullptr) f(*targets.model);
    } else {
      if (targets.view != nullptr) {
        f(*targets.view);
      } else if (targets.recordingView != nullptr) {
        f(*targets.recordingView);
      }
    }
  }

  static std::string check(const std::string& text) { return Rule::parse(text).reason; }
  static void apply(const SettingTargets& targets, const std::string& text) {
    const Parsed<Value> parsed = Rule::parse(text);
    if (!parsed.value) return;
    withOwner(targets, [&](auto& object) { Set{}(object, *parsed.value); });
  }
  static std::string textInForce(const SettingTargets& targets) {
    std::string text;
    withOwner(targets, [&](const auto& object) { text = Rule::text(Get{}(object)); });
    return text;
  }
  static bool holds(const SettingTargets& targets, const std::string& text) {
    const Parsed<Value> parsed = Rule::parse(text);
    bool holds = false;
    withOwner(targets, [&](const auto& object) {
      holds = parsed.value && static_cast<Value>(Get{}(object)) == *parsed.value;
    });
    return holds;
  }
  static QWidget* make(QWidget* parent) { return Rule::make(parent); }
  static bool fits(const QWidget* widget) { return qobject_cast<const typename Rule::Widget*>(widget) != nullptr; }
  static void connect(QWidget* widget, QObject* context, std::function<void()> edited) {
    Rule::connect(static_cast<typename Rule::Widget*>(widget), context, std::move(edited));
  }
  static void show(QWidget* widget, const SettingTargets& targets) {
    withOwner(targets, [&](const auto& object) {
      Rule::show(static_cast<typename Rule::Widget*>(widget), Get{}(object));
    });
  }
  static std::string edit(QWidget* widget, const SettingTargets& targets) {
    auto* control = static_cast<typename Rule::Widget*>(widget);
    const Parsed<Value> parsed = Rule::read(control);
    if (!parsed.value) {
      show(widget, targets);
      return parsed.reason;
    }
    withOwner(targets, [&](auto& object) {
      Set{}(object, *parsed.value);
      if constexpr (Rule::showsStored) Rule::show(control, Get{}(object));
    });
    return {};
  }
};

template <typename Rule, SettingOwner owner, typename Get, typename Set>
Setting makeRow(SettingInfo info) {
  static_assert(std::is_empty_v<Get> && std::is_empty_v<Set>,
                "a row's getter and setter are lambdas that capture nothing");
  using R = Row<Rule, owner, Get, Set>;
  Setting row;
  row.info = info;
  row.owner = owner;
  row.takesValue = Rule::takesValue;
  row.valueName = info.valueName != nullptr ? info.valueName : Rule::valueName();
  row.check = &R::check;
  row.apply = &R::apply;
  row.textInForce = &R::textInForce;
  row.holds = &R::holds;
  row.makeWidget = &R::make;
  row.fits = &R::fits;
  row.connect = &R::connect;
  row.show = &R::show;
  row.edit = &R::edit;
  return row;
}

}  // namespace settings_detail

// A row of a setting held by the view, from its rule and the getter and
// setter, written as lambdas that take the view (either kind):
//   viewSetting<rule::IntText>({...}, [](const auto& v) { return v.pointSize(); },
//                              [](auto& v, int32_t size) { v.setPointSize(size); })
template <typename Rule, typename Get, typename Set>
Setting viewSetting(SettingInfo info, Get, Set) {
  return settings_detail::makeRow<Rule, SettingOwner::View, Get, Set>(info);
}

// A row of a setting that is a field of the picture's NetworkPaintSettings
// and needs nothing but that field: the view (which redraws) or a
// recording's stand-in holds it.
//   paintSetting<rule::Flag, &NetworkPaintSettings::fadeEdges>({...})
template <typename Rule, auto field>
Setting paintSetting(SettingInfo info) {
  static_assert(std::is_same_v<decltype(std::declval<NetworkPaintSettings&>().*field), typename Rule::Value&>,
                "the field holds the value its reading rule reads");
  return viewSetting<Rule>(
      info, [](const auto& v) { return v.paintSetting(field); },
      [](auto& v, const typename Rule::Value& value) { v.setPaintSetting(field, value); });
}

// A row of a setting held by the model.
template <typename Rule, typename Get, typename Set>
Setting modelSetting(SettingInfo info, Get, Set) {
  return settings_detail::makeRow<Rule, SettingOwner::Model, Get, Set>(info);
}
