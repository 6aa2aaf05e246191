// The panel's table of fields and the settings table behind it: every
// control of the window's panel is one row, and a row of the settings
// table is a panel control, an option of the command line and a line of
// --help, with nothing else to write.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "AppTestSupport.h"
#include "app/CommandLine.h"
#include "app/PanelFields.h"
#include "app/RecordingView.h"

using app_test::AppWindow;

TEST(PanelTable, EveryControlOfThePanelIsOneRowAndEditableOnesSendAnAction) {
  AppWindow app;
  std::map<QWidget*, const PanelField*> rows;
  for (const PanelField& field : app.controller().fields()) {
    ASSERT_NE(field.widget, nullptr);
    EXPECT_TRUE(rows.emplace(field.widget, &field).second) << field.widget->objectName().toStdString();
  }

  auto* panel = app.window().findChild<QWidget*>("panel");
  ASSERT_NE(panel, nullptr);
  std::vector<QWidget*> controls;
  for (QWidget* widget : panel->findChildren<QWidget*>()) {
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
        qobject_cast<QComboBox*>(widget)) {
      controls.push_back(widget);
    }
  }
  EXPECT_EQ(controls.size(), rows.size());
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    const auto row = rows.find(control);
    ASSERT_NE(row, rows.end()) << "a control of the panel without a row";
    const PanelField& field = *row->second;
    auto* text = qobject_cast<QLineEdit*>(control);
    const bool readOnly = text != nullptr && text->isReadOnly();
    EXPECT_EQ(field.setting == nullptr && field.action == nullptr, readOnly);
    // Animate and the button show no value of the view or the model; the
    // text fields, wells, choices and the check boxes of settings do.
    const bool showsValue = text != nullptr || qobject_cast<ColorWell*>(control) != nullptr ||
                            qobject_cast<QComboBox*>(control) != nullptr ||
                            (qobject_cast<QCheckBox*>(control) != nullptr &&
                             control->objectName() != QStringLiteral("animationEnabled"));
    EXPECT_EQ(field.setting != nullptr || field.show != nullptr, showsValue);
    if (field.setting != nullptr) {
      EXPECT_EQ(control->objectName().toStdString(), field.setting->widgetName());
      EXPECT_TRUE(field.setting->fits(control));
    }
  }
}

TEST(PanelTable, EveryRowHoldsItsDefaultAndIsAnOptionAndAHelpLine) {
  AppWindow app;
  // The view's stand-in in a recording, with the defaults of its own.
  NetworkPaintSettings paint;
  TickCounter ticks;
  Playback clock(ticks);
  RecordingView recordingView(paint, clock);
  const std::string help = helpText();

  for (const Setting& row : settingsTable()) {
    SCOPED_TRACE(row.info.name);
    EXPECT_TRUE(row.holdsDefault(app.controller().targets())) << "in the window";
    EXPECT_TRUE(row.holdsDefault({nullptr, &recordingView, &app.model()})) << "in a recording";
    // A flag is given as --fade or --fade=off, and shown so in the help.
    const bool flag = !row.takesValue;
    EXPECT_NE(help.find(row.option() + (flag ? "[" : " ")), std::string::npos);
    const CommandLine line =
        flag ? parseCommandLine({row.option() + "=" + row.info.defaultText})
             : parseCommandLine({row.option(), row.info.defaultText});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.settings, (std::vector<GivenSetting>{{&row, row.info.defaultText}}));
    EXPECT_EQ(app.window().findChildren<QWidget*>(QString::fromStdString(row.widgetName())).size(), 1);
  }
}

namespace {

// Point sizes by name, and a rule for even sizes only: settings of kinds
// the program's table does not have yet, on a getter and setter of the view.
struct SizeNames {
  using Value = int32_t;
  static constexpr std::array choices{std::pair{"small", 4}, std::pair{"large", 9}};
};

Parsed<int32_t> evenSize(const std::string& text) {
  const int32_t size = intFromText(text);
  if (text.empty() || size % 2 != 0) return Parsed<int32_t>::refused("an even number of pixels");
  return Parsed<int32_t>::ok(size);
}

}  // namespace

TEST(PanelTable, ARowAddedToTheTableIsAPanelControlAnOptionAndAHelpLine) {
  SettingsTable table = settingsTable();
  const auto getSize = [](const auto& v) { return v.pointSize(); };
  table.push_back(viewSetting<rule::Choice<SizeNames>>(
      {.name = "size-name", .label = "Size name:", .group = PanelGroup::Drawing, .defaultText = "small",
       .help = "the point size by name"},
      getSize, [](auto& v, int32_t size) { v.setPointSize(size); }));
  table.push_back(viewSetting<rule::ParsedText<int32_t, &evenSize, &textFromInt>>(
      {.name = "even-size", .label = "Even size:", .group = PanelGroup::Drawing, .defaultText = "4",
       .help = "an even point size", .valueName = "EVEN"},
      getSize, [](auto& v, int32_t size) { v.setPointSize(size); }));
  table.push_back(viewSetting<rule::Flag>(
      {.name = "big-points", .label = "Big points", .group = PanelGroup::Drawing, .defaultText = "off",
       .help = "large points"},
      [](const auto& v) { return v.pointSize() >= 9; }, [](auto& v, bool big) { v.setPointSize(big ? 9 : 4); }));

  table.push_back(paintSetting<rule::IntText, &NetworkPaintSettings::pointSize>(
      {.name = "dot-size", .label = "Dot size:", .group = PanelGroup::Drawing, .defaultText = "4",
       .help = "the point size as a field of the picture"}));
  table.push_back(viewSetting<rule::Flag>(
      {.name = "tiny-points", .label = "Tiny points", .group = PanelGroup::Drawing, .defaultText = "off",
       .help = "small points", .inPanel = false},
      [](const auto& v) { return v.pointSize() <= 1; }, [](auto& v, bool tiny) { v.setPointSize(tiny ? 1 : 4); }));

  // The command line and --help of the table.
  const CommandLine line = parseCommandLine({"--size-name", "large", "--big-points", "--even-size=6"}, table);
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  ASSERT_EQ(line.settings.size(), 3u);
  EXPECT_EQ(parseCommandLine({"--tiny-points=on"}, table).settings.size(), 1u);
  {
    // A row of a field of the picture sets a recording's too.
    NetworkPaintSettings paint;
    TickCounter ticks;
    Playback clock(ticks);
    RecordingView recordingView(paint, clock);
    applySettings(parseCommandLine({"--dot-size", "11"}, table).settings, {nullptr, &recordingView, nullptr});
    EXPECT_EQ(paint.pointSize, 11);
  }
  EXPECT_EQ(line.settings[1].text, "on");  // a flag given alone
  for (const auto& [arguments, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--size-name", "huge"}, "invalid value 'huge' for --size-name: one of small, large"},
           {{"--even-size", "3"}, "invalid value '3' for --even-size: an even number of pixels"},
           {{"--big-points=maybe"}, "invalid value 'maybe' for --big-points: on or off"},
       }) {
    const CommandLine misuse = parseCommandLine(arguments, table);
    EXPECT_EQ(misuse.action, CommandLine::Action::Misuse);
    EXPECT_EQ(misuse.error, says);
  }
  const std::string help = helpText(table);
  for (const char* shown : {"  --size-name small|large", "the point size by name (default small)",
                            "  --even-size EVEN", "  --big-points[=on|off]", "  --tiny-points[=on|off]"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
  }

  // The panel: a control of the row's kind, labelled, in the row's group.
  MainWindow window(nullptr, table);
  DynamicNetworkOpenGLView& view = *window.view();
  auto* names = window.findChild<QComboBox*>("sizeName");
  auto* even = window.findChild<QLineEdit*>("evenSize");
  auto* big = window.findChild<QCheckBox*>("bigPoints");
  auto* dots = window.findChild<QLineEdit*>("dotSize");
  ASSERT_NE(dots, nullptr);
  ASSERT_NE(names, nullptr);
  ASSERT_NE(even, nullptr);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(window.findChild<QWidget*>("tinyPoints"), nullptr);  // an option only
  auto* drawing = window.findChild<QGroupBox*>("drawingGroup");
  auto* form = qobject_cast<QFormLayout*>(drawing->layout());
  ASSERT_NE(form, nullptr);
  auto* label = qobject_cast<QLabel*>(form->labelForField(even));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Even size:");
  EXPECT_EQ(label->buddy(), even);
  EXPECT_EQ(even->toolTip(), "an even point size");
  EXPECT_EQ(big->text(), "Big points");
  EXPECT_EQ(names->count(), 2);
  EXPECT_EQ(names->currentText(), "small");
  EXPECT_EQ(even->text(), "4");
  EXPECT_FALSE(big->isChecked());

  // The command line's values, applied to the window and shown.
  window.controller()->applySettings(line.settings);
  EXPECT_EQ(view.pointSize(), 6);
  EXPECT_EQ(even->text(), "6");
  EXPECT_EQ(names->currentText(), "small");  // 6 is no size of a name
  EXPECT_FALSE(big->isChecked());

  // Each control sets the view.
  names->setCurrentIndex(1);
  emit names->activated(1);
  EXPECT_EQ(view.pointSize(), 9);
  // An edit leaves the other fields alone: the box still shows off.
  big->click();
  EXPECT_EQ(view.pointSize(), 9);
  big->click();
  EXPECT_EQ(view.pointSize(), 4);
  dots->setText("5");
  emit dots->editingFinished();
  EXPECT_EQ(view.pointSize(), 5);
  even->setText("8");
  emit even->editingFinished();
  EXPECT_EQ(view.pointSize(), 8);

  // A refused value changes nothing, says why and shows the value in force.
  even->setText("7");
  emit even->editingFinished();
  EXPECT_EQ(view.pointSize(), 8);
  EXPECT_EQ(even->text(), "8");
  EXPECT_EQ(window.statusLine()->text(), "Even size: '7' refused (an even number of pixels); kept 8");
}
