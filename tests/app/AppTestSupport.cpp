/*
 * Drives the real main window with simulated clicks and keys, and counts coloured pixels in
 * pictures. Constructing an AppWindow shows and activates the window first, because the typing
 * helpers depend on keyboard focus. Text goes in through typeInto; enter and typeAndTab then
 * commit it with a key and wait for any load to end, so a test can look at the model right after
 * them.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace app_test {

const char* const kThreeRecords =
    "2001-03-04 10:00:00\talpha\tbeta\n"
    "2001-03-04 10:00:00\tbeta\tgamma\n"
    "2001-03-04 11:30:00\talpha\tgamma\n";

const char* const kTwoRecords =
    "2010-01-01 00:00:00\tp\tq\n"
    "2010-01-01 00:01:00\tr\ts\n";

AppWindow::AppWindow() : window_(std::make_unique<MainWindow>()) {
  window_->show();
  // Exposure and activation happen in the event loop, some time after the calls, so each is waited
  // for, up to 30 seconds.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get(), 30000));
  window_->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 30000));
}

// A missing name is recorded as a test failure, yet null is still returned and the test runs on.
QLineEdit* AppWindow::field(const char* name) const {
  auto* found = window_->findChild<QLineEdit*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

ColorWell* AppWindow::well(const char* name) const {
  auto* found = window_->findChild<ColorWell*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

QCheckBox* AppWindow::animate() const { return window_->findChild<QCheckBox*>("animationEnabled"); }

QPushButton* AppWindow::resetButton() const {
  return window_->findChild<QPushButton*>("resetPositions");
}

void AppWindow::typeInto(QLineEdit* field, const QString& text) {
  QTest::mouseClick(field, Qt::LeftButton);
  // The keys below are meant for the focused field, so selecting and typing wait until the click
  // has given it focus.
  EXPECT_TRUE(waitUntil([field] { return field->hasFocus(); })) << field->objectName().toStdString();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  // Typing replaces the selection, but empty text has no keys to send, so the selected text is
  // deleted instead.
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Delete);
  } else {
    QTest::keyClicks(field, text);
  }
}

void AppWindow::enter(QLineEdit* field, const QString& text) {
  typeInto(field, text);
  QTest::keyClick(field, Qt::Key_Return);
  waitForLoad();
}

void AppWindow::typeAndTab(QLineEdit* field, const QString& text) {
  typeInto(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  waitForLoad();
}

void AppWindow::waitForLoad() {
  EXPECT_TRUE(waitUntil([this] { return !controller().loading(); }));
}

void AppWindow::click(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  // The style tells where the indicator lies; the middle of a wide box may be beyond its label.
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void AppWindow::pressAlt(Qt::Key key) {
  // The key goes to the focused widget, as from a real keyboard, or to the window when nothing has
  // focus.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
  QTest::keyClick(target, key, Qt::AltModifier);
}

int countColour(const QImage& image, QColor colour, int tolerance) {
  // This format stores each pixel as one 32-bit QRgb, which the cast of the scan line below relies
  // on.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      // The limit is inclusive: at tolerance 8, a channel of 247 matches 255 and 246 does not.
      // Alpha is not compared.
      if (std::abs(qRed(line[x]) - colour.red()) <= tolerance &&
          std::abs(qGreen(line[x]) - colour.green()) <= tolerance &&
          std::abs(qBlue(line[x]) - colour.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace app_test
