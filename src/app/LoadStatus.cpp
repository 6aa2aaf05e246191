/*
 * Shows the state of data set loads in the status bar and on the data set field. The constructor
 * builds the widgets and connects the controller's load signals to the private slots: a start
 * shows the bar and the Cancel button, progress moves the bar, and an end or a cancelling hides
 * both and writes the status line. The slots keep no record of the load themselves. They ask the
 * controller and its model, so the field's red mark is worked out afresh at a start, at an end and
 * at a cancelling that leaves no load running.
 */
#include "app/LoadStatus.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

#include "app/DynamicNetworkController.h"
#include "model/DynamicNetwork.h"

namespace {

// In MiB with one decimal: 1572864 bytes give "1.5".
QString megabytes(quint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// A one-line label that never widens the window: a text longer than the
// room it has ends in "…" (text() stays whole; the tooltip has it all).
class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent) : QLabel(parent) {
    // An ignored width keeps the layout from making room for sizeHint(), which grows with the
    // text. The minimum width of 0 below is needed as well, since QLabel's own would be that of
    // the whole text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    (void)event;
    QPainter painter(this);
    const QRect room = contentsRect();
    // Cut anew at each paint from the full text(), so more of it shows again when the label gets
    // wider.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
  }
};

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

LoadStatus::LoadStatus(QStatusBar* bar, DynamicNetworkController* controller, QLineEdit* dataSetField,
                       QObject* parent)
    : QObject(parent), controller_(controller), dataSetField_(dataSetField) {
  line_ = new ElidingLabel(bar);
  line_->setObjectName(QStringLiteral("statusLine"));
  // Paths and reasons come from outside: a name with tags in it must not be taken for rich text.
  line_->setTextFormat(Qt::PlainText);
  line_->setText(QStringLiteral("Open a data set: type its path, use File ▸ Open… or drop a file here"));
  progress_ = new QProgressBar(bar);
  progress_->setObjectName(QStringLiteral("loadProgress"));
  progress_->setMaximumWidth(320);
  progress_->setTextVisible(true);
  progress_->hide();
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), bar);
  cancelButton_->setObjectName(QStringLiteral("cancelLoad"));
  cancelButton_->setToolTip(QStringLiteral("Stop reading this data set; the one shown stays"));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->hide();
  bar->addWidget(line_, 1);
  bar->addPermanentWidget(progress_);
  bar->addPermanentWidget(cancelButton_);
  connect(cancelButton_, &QPushButton::clicked, controller_, &DynamicNetworkController::cancelLoad);

  connect(controller_, &DynamicNetworkController::loadStarted, this, &LoadStatus::started);
  connect(controller_, &DynamicNetworkController::loadProgress, this, &LoadStatus::progressed);
  connect(controller_, &DynamicNetworkController::loadCancelled, this, &LoadStatus::cancelled);
  connect(controller_, &DynamicNetworkController::loadEnded, this, &LoadStatus::ended);
}

void LoadStatus::started(const QString& path) {
  line_->setText(QStringLiteral("Reading %1…").arg(path));
  line_->setToolTip(QString());
  // Minimum and maximum both 0 make QProgressBar a busy indicator, until a report with a known
  // total comes in.
  progress_->setRange(0, 0);
  progress_->setFormat(QString());
  progress_->show();
  cancelButton_->show();
  refreshDataSetMark();
}

void LoadStatus::progressed(quint64 bytesRead, quint64 bytesTotal, quint64 records) {
  if (bytesTotal > 0) {
    progress_->setRange(0, 1000);
    // In thousandths: 3 MiB of 8 give 375. Multiplying first keeps the fraction that the integer
    // division would drop, and the cap holds when more is read than the total said.
    progress_->setValue(static_cast<int>(std::min<quint64>(bytesRead * 1000 / bytesTotal, 1000)));
    progress_->setFormat(QStringLiteral("%1 of %2 MiB, %3 records")
                             .arg(megabytes(bytesRead), megabytes(bytesTotal))
                             .arg(records));
  } else {
    progress_->setRange(0, 0);
  }
}

void LoadStatus::idle() {
  progress_->hide();
  cancelButton_->hide();
}

void LoadStatus::cancelled(const QString& path) {
  if (controller_->loading()) return;  // another file is being read instead
  idle();
  line_->setText(QStringLiteral("Stopped reading %1; the data set shown stays").arg(path));
  refreshDataSetMark();
}

QString LoadStatus::describe(const LoadReport& report) {
  const LoadOutcome& outcome = report.outcome;
  if (!outcome.read()) return q(outcome.problem());
  // A count of 1 stands without the s: "1 record", but "0 records" and "2 records".
  const auto plural = [](uint64_t count, const char* one) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(one)).arg(count == 1 ? "" : "s");
  };
  const FormatReport& read = outcome.report;
  // What the load made of the data beyond the records: the unit its times
  // were read in, the nodes that kept their first group.
  QString notes;
  for (const std::string& note : read.notes) notes += QStringLiteral("; ") + q(note);
  // The notes are joined on after the last arg(), so that a percent sign in them is not looked at
  // as a place marker. The seconds have two decimals below 10 and one from there on: 3.14159 gives
  // 3.14, and 12.34 gives 12.3.
  return QStringLiteral("Read %1 (%2): %3, %4%5, in %6 s")
      .arg(QFileInfo(q(outcome.path)).fileName() +
               (read.member.empty() ? QString() : QStringLiteral(" › ") + q(read.member)),
           QString::fromUtf8(formatTitle(read.format)),
           plural(read.recordsTaken, "record"), plural(outcome.names, "name"),
           read.linesNotTaken == 0
               ? QString()
               : QStringLiteral(", ") + plural(read.linesNotTaken, "line") + QStringLiteral(" not taken"))
      .arg(QString::number(report.seconds, 'f', report.seconds < 10.0 ? 2 : 1)) +
         notes;
}

void LoadStatus::ended(const LoadReport& report) {
  idle();
  const LoadOutcome& outcome = report.outcome;
  line_->setText(describe(report));
  line_->setToolTip(QString());
  if (outcome.kind == LoadOutcome::Kind::NothingRead) {
    // The reason names the line that failed, quoted.
    line_->setToolTip(q("Nothing read from " + outcome.path + ":\n" + outcome.reason));
  } else if (outcome.read() && !outcome.report.reason.empty()) {
    // The first line refused, and why, for whoever wants to know.
    line_->setToolTip(q(outcome.path + "\n" + outcome.report.reason));
  }
  refreshDataSetMark();
}

void LoadStatus::refreshDataSetMark() {
  // Marked while the path in force is one that gave no data set (it could
  // not be read, or no record could be taken from it), and not while
  // another is being read in its place.
  const DynamicNetwork* model = controller_->model();
  const bool failed = model != nullptr && !controller_->loading() && model->path() && !model->loadOutcome().read();
  // The property holds the mark last set, and an unset one reads as false, so the style sheet is
  // touched only when the mark changes.
  if (dataSetField_->property("loadFailed").toBool() == failed) return;
  dataSetField_->setProperty("loadFailed", failed);
  dataSetField_->setStyleSheet(failed ? QStringLiteral("QLineEdit { border: 2px solid #d02020;"
                                                       " background: #ffe4e4; color: black; }")
                                      : QString());
}
