/*
 * Builds the control panel's table of rows, tying widgets to getters, controller actions or
 * settings. The fixed rows name their widgets directly; the settings rows look theirs up by name
 * and have one made when none suits. A made widget is put into its group's layout, with its label
 * and a place in the tab order, before its row is added. The form's widgets must therefore exist
 * before panelFields() runs.
 */
#include "app/PanelFields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <string>

#include "model/DynamicNetwork.h"
#include "ui_MainWindow.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// The data set field shows the path in force, and nothing while there is
// none.
std::string dataSetText(const DynamicNetwork& model) { return model.path().value_or(std::string()); }

// The return after the switch catches a value that is none of the enumerators, so a caller always
// gets one of the form's groups.
QGroupBox* groupOf(Ui::MainWindow& ui, PanelGroup group) {
  switch (group) {
    case PanelGroup::Data:
      return ui.dataGroup;
    case PanelGroup::Animation:
      return ui.animationGroup;
    case PanelGroup::Layout:
      return ui.layoutGroup;
    case PanelGroup::Drawing:
      return ui.drawingGroup;
  }
  return ui.drawingGroup;
}

// A widget for `row` with its label, at the end of its group.
QWidget* makeWidget(Ui::MainWindow& ui, const Setting& row) {
  QGroupBox* group = groupOf(ui, row.info.group);
  QWidget* widget = row.makeWidget(group);
  // This is the name panelFields() searches for, so the two must keep using widgetName().
  widget->setObjectName(QString::fromStdString(row.widgetName()));
  widget->setToolTip(QString::fromUtf8(row.info.help));
  QString label = QString::fromUtf8(row.info.label);
  // A label such as "Speed:" is announced as "Speed"; the colon serves only the visible layout.
  widget->setAccessibleName(label.endsWith(':') ? label.chopped(1) : label);
  auto* form = qobject_cast<QFormLayout*>(group->layout());
  // Tab comes to it after the group's last field, not at the end of the
  // window's chain.
  QWidget* before = nullptr;
  // Runs before the new row is added, so `before` cannot be the new widget itself. The last field
  // that takes Tab wins; empty cells and cells holding a layout are passed over. It stays null in
  // a group without such a field, and then the tab order is left alone.
  for (int r = 0; form != nullptr && r < form->rowCount(); ++r) {
    for (const auto role : {QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
      QLayoutItem* item = form->itemAt(r, role);
      QWidget* field = item != nullptr ? item->widget() : nullptr;
      if (field != nullptr && (field->focusPolicy() & Qt::TabFocus)) before = field;
    }
  }
  // Check boxes return early: a separate label would repeat the text they carry.
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    // A check box carries its label, as "Animate" does.
    box->setText(label.endsWith(':') ? label.chopped(1) : label);
    if (form != nullptr) {
      // The empty label keeps the box in the field column, in line with the fields of the other
      // rows.
      form->addRow(QString(), box);
      if (before != nullptr) QWidget::setTabOrder(before, box);
    } else if (group->layout() != nullptr) {
      group->layout()->addWidget(box);
    }
    return widget;
  }
  auto* labelWidget = new QLabel(label, group);
  // The label's name is derived from the widget's, so "x" gets "xLabel".
  labelWidget->setObjectName(widget->objectName() + QStringLiteral("Label"));
  labelWidget->setBuddy(widget);
  if (form != nullptr) {
    form->addRow(labelWidget, widget);
    if (before != nullptr) QWidget::setTabOrder(before, widget);
  } else if (group->layout() != nullptr) {
    group->layout()->addWidget(labelWidget);
    group->layout()->addWidget(widget);
  }
  return widget;
}

}  // namespace

// The fixed rows come first, then the settings in the order of their table.
std::vector<PanelField> panelFields(Ui::MainWindow& ui, const SettingsTable& settings) {
  using namespace panel;
  using C = DynamicNetworkController;
  using M = DynamicNetwork;
  // A row with both a getter and an action shows a value and sends edits; the counts have only a
  // getter, the check box and the button only an action.
  std::vector<PanelField> fields{
      // Data
      field<PathText, &dataSetText>(ui.dataSet, &C::setDataSet),
      shown<rule::IntText, &M::nodeCount>(ui.nodeCount),
      shown<rule::IntText, &M::edgeCount>(ui.edgeCount),
      shown<rule::IntText, &M::timespan>(ui.timespan),
      // Animation
      control<CheckBox>(ui.animationEnabled, &C::setAnimationEnabled),
      // Layout
      control<Button>(ui.resetPositions, &C::resetPositions),
  };
  // Settings
  for (const Setting& row : settings) {
    if (!row.info.inPanel) continue;
    QWidget* widget = ui.panel->findChild<QWidget*>(QString::fromStdString(row.widgetName()));
    // A name alone is not enough: a widget the setting cannot work with is passed over and a
    // fitting one made, so settingField() gets a widget that was either checked by fits() or made
    // by the row itself.
    if (widget == nullptr || !row.fits(widget)) widget = makeWidget(ui, row);
    fields.push_back(settingField(widget, row));
  }
  return fields;
}
