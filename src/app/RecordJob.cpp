/*
 * Runs a recording in a child process and turns its output into status bar progress and a
 * finished() signal. start() clears what the last run left and launches the child; readProgress()
 * moves the bar while error text gathers in errors_. cancel() only signals the child: ended()
 * later hides the widgets and words the result, as for a run that stops by itself.
 */
#include "app/RecordJob.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <csignal>

RecordJob::RecordJob(QStatusBar* bar, QObject* parent)
    : QObject(parent), program_(QCoreApplication::applicationFilePath()) {
  progress_ = new QProgressBar(bar);
  progress_->setObjectName(QStringLiteral("recordProgress"));
  progress_->setFormat(QStringLiteral("Recording %v/%m"));
  progress_->setMinimumWidth(170);
  progress_->setMaximumWidth(240);
  progress_->hide();
  cancelButton_ = new QPushButton(QStringLiteral("Cancel recording"), bar);
  cancelButton_->setObjectName(QStringLiteral("cancelRecording"));
  cancelButton_->hide();
  bar->addPermanentWidget(progress_);
  bar->addPermanentWidget(cancelButton_);
  connect(cancelButton_, &QPushButton::clicked, this, &RecordJob::cancel);
  connect(&process_, &QProcess::readyReadStandardOutput, this, &RecordJob::readProgress);
  connect(&process_, &QProcess::readyReadStandardError, this,
          [this] { errors_ += QString::fromLocal8Bit(process_.readAllStandardError()); });
  connect(&process_, &QProcess::finished, this, &RecordJob::ended);
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A child that never started gives no QProcess::finished, so its failure is told here; a crash
    // does give one and is left to ended().
    if (error != QProcess::FailedToStart) return;
    progress_->hide();
    cancelButton_->hide();
    emit finished(false, QStringLiteral("Cannot record: %1 cannot be run").arg(program_));
  });
}

RecordJob::~RecordJob() {
  // A window closed while recording leaves no recording behind.
  if (running()) {
    cancelled_ = true;
    // The wait below can deliver the child's signals, which must not reach an object being
    // destroyed.
    process_.disconnect(this);
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    process_.waitForFinished(10000);
  }
}

bool RecordJob::start(const QString& out, const QStringList& arguments) {
  if (running()) return false;
  out_ = out;
  pending_.clear();
  errors_.clear();
  cancelled_ = false;
  // An empty range makes the bar show plain activity until a progress line brings the total.
  progress_->setRange(0, 0);
  progress_->setValue(0);
  progress_->show();
  cancelButton_->show();
  process_.start(program_, QStringList{QStringLiteral("--record"), out, QStringLiteral("--progress-lines")} + arguments);
  return true;
}

void RecordJob::cancel() {
  // With no child processId() is 0, and kill() on 0 would signal this program's own process group.
  if (!running()) return;
  cancelled_ = true;
  // As Ctrl+C: the recorder ends between two frames and removes its
  // temporary (and ffmpeg).
  ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
}

void RecordJob::readProgress() {
  pending_ += process_.readAllStandardOutput();
  int end;
  // Output comes in arbitrary pieces: of "frame 12/300\nframe 1" the first line sets 12 of 300,
  // and "frame 1" waits in pending_ for its end.
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    // "frame 12/300"
    if (!line.startsWith("frame ")) continue;
    const QList<QByteArray> parts = line.mid(6).split('/');
    if (parts.size() != 2) continue;
    const int total = parts[1].toInt();
    if (total > 0 && progress_->maximum() != total) progress_->setRange(0, total);
    progress_->setValue(parts[0].toInt());
  }
}

void RecordJob::ended(int exitCode, QProcess::ExitStatus status) {
  progress_->hide();
  cancelButton_->hide();
  if (cancelled_) {
    emit finished(false, QStringLiteral("Recording cancelled; nothing was written to %1").arg(out_));
    return;
  }
  if (status == QProcess::NormalExit && exitCode == 0) {
    emit finished(true, QStringLiteral("Recorded %1").arg(out_));
    return;
  }
  // The recorder's reason: its last line starting "dynnet: ".
  QString reason;
  // A later match replaces an earlier one, as notices such as the node table's carry the same
  // 8-character prefix; with no match the exit status is told.
  for (const QString& line : errors_.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(QStringLiteral("dynnet: "))) reason = line.mid(8);
  }
  emit finished(false, QStringLiteral("Recording failed: %1").arg(reason.isEmpty() ? QStringLiteral("exit status %1").arg(exitCode) : reason));
}
