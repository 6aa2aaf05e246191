#pragma once

#include <QObject>
#include <QString>

class DynamicNetworkController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
struct LoadReport;

// The window's status bar as it follows the loads: the status line that
// says what the last load came to (or why not), a progress bar and a Cancel
// button while a data set loads, and the data set field framed in red while
// the path in force is one that gave no data set. The status line is also
// where the window's other messages go.
class LoadStatus : public QObject {
  Q_OBJECT

 public:
  LoadStatus(QStatusBar* bar, DynamicNetworkController* controller, QLineEdit* dataSetField,
             QObject* parent = nullptr);

  QLabel* line() const { return line_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  // The status line's text for a load that reached the model: "Read NAME
  // (format): N records, M names[, K lines not taken], in S s[; notes]"
  // (the notes: "times read as milliseconds", ...), or the
  // outcome's problem ("Cannot open PATH: why", "Nothing read from PATH:
  // why").
  static QString describe(const LoadReport& report);

 private:
  void started(const QString& path);
  void progressed(quint64 bytesRead, quint64 bytesTotal, quint64 records);
  void cancelled(const QString& path);
  void ended(const LoadReport& report);
  void idle();
  void refreshDataSetMark();

  DynamicNetworkController* controller_;
  QLineEdit* dataSetField_;
  QLabel* line_;
  QProgressBar* progress_;
  QPushButton* cancelButton_;
};
