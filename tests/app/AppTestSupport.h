#pragma once

// Helpers of the window's tests: the real main window shown and active on
// the display, the panel's widgets by name, typing as a user types, paint
// events counted, and waiting by polling.

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "app/DynamicNetworkController.h"
#include "app/MainWindow.h"
#include "model/DynamicNetwork.h"
#include "platform/qt/ColorWell.h"
#include "QtTestSupport.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace app_test {

// The data set of three records: alpha, beta, gamma; 3 nodes, 3 edges,
// 5400 s from first to last. The first time stamp holds alpha -> beta and
// beta -> gamma.
extern const char* const kThreeRecords;
// Another data set: four nodes, two edges, 60 s.
extern const char* const kTwoRecords;

using dynnet_test::PaintCounter;
using dynnet_test::waitUntil;

// A std::string as a QString, for typing model text into the panel and
// comparing what a field shows.
inline QString q(const std::string& text) { return QString::fromStdString(text); }

// The main window, shown, exposed and active, as after start-up.
class AppWindow {
 public:
  AppWindow();

  MainWindow& window() { return *window_; }
  DynamicNetworkController& controller() { return *window_->controller(); }
  DynamicNetwork& model() { return *window_->controller()->model(); }
  DynamicNetworkOpenGLView& view() { return *window_->view(); }

  QLineEdit* field(const char* name) const;
  ColorWell* well(const char* name) const;
  QCheckBox* animate() const;
  QPushButton* resetButton() const;

  // Clicks into `field`, selects its text, types `text` and presses Return;
  // then waits until no data set is loading (a data set is read on a
  // thread of its own and installed once complete).
  void enter(QLineEdit* field, const QString& text);
  void enter(const char* name, const QString& text) { enter(field(name), text); }
  // As enter, but leaves the field with Tab instead of pressing Return.
  void typeAndTab(QLineEdit* field, const QString& text);
  // Runs the event loop until the load in progress, if any, has ended.
  void waitForLoad();

  // Clicks the check box's indicator, as a user does.
  void click(QCheckBox* box);

  // Presses Alt and `key` in the window (a mnemonic).
  void pressAlt(Qt::Key key);

 private:
  void typeInto(QLineEdit* field, const QString& text);

  std::unique_ptr<MainWindow> window_;
};

// The number of pixels of `image` within `tolerance` of `colour` in every
// channel.
int countColour(const QImage& image, QColor colour, int tolerance = 8);

}  // namespace app_test
