// The panel's table of fields: every control of the window's panel is one
// row of it, and a row made from a getter and a setter alone is a working
// field.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "AppTestSupport.h"
#include "app/PanelFields.h"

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
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractButton*>(widget)) controls.push_back(widget);
  }
  EXPECT_EQ(controls.size(), rows.size());
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    const auto row = rows.find(control);
    ASSERT_NE(row, rows.end()) << "a control of the panel without a row";
    auto* text = qobject_cast<QLineEdit*>(control);
    const bool readOnly = text != nullptr && text->isReadOnly();
    EXPECT_EQ(row->second->action == nullptr, readOnly);
    EXPECT_EQ(row->second->connect == nullptr, readOnly);
    // The check box and the button show no value of the view or the model.
    const bool showsValue = text != nullptr || qobject_cast<ColorWell*>(control) != nullptr;
    EXPECT_EQ(row->second->show != nullptr, showsValue);
  }
}

TEST(PanelTable, ARowOfAGetterAndASetterAloneShowsSetsAndShowsWhatWasStored) {
  using namespace panel;
  using M = DynamicNetwork;
  using V = DynamicNetworkOpenGLView;
  DynamicNetworkOpenGLView view;
  QLineEdit size, bounds, spring;
  DynamicNetworkController controller(&view, {
                                                 setting<IntText, &V::setPointSize, &V::pointSize>(&size),
                                                 setting<RectText, &V::setDrawingBounds, &V::drawingBounds>(&bounds),
                                                 setting<FloatText, &M::setSpringConstant, &M::springConstant>(&spring),
                                             });
  controller.connectFields();
  controller.awakeFromNib();
  EXPECT_EQ(size.text(), "4");
  EXPECT_EQ(bounds.text(), "{{-0.5, -0.5}, {2, 2}}");
  EXPECT_EQ(spring.text(), "2");

  size.setText("9 px");
  emit size.editingFinished();
  EXPECT_EQ(view.pointSize(), 9);
  EXPECT_EQ(size.text(), "9 px");

  bounds.setText("1 2");
  emit bounds.editingFinished();
  EXPECT_EQ(view.drawingBounds(), (Rect{{1, 2}, {0, 0}}));
  EXPECT_EQ(bounds.text(), "{{1, 2}, {0, 0}}");

  spring.setText("0.5");
  emit spring.editingFinished();
  EXPECT_EQ(controller.model()->springConstant(), 0.5f);

  // Refreshing shows the values in force again.
  size.setText("");
  controller.setAllFields();
  EXPECT_EQ(size.text(), "9");
  EXPECT_EQ(spring.text(), "0.5");
}
