#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// File ▸ Record… : a recording with the window's settings, made by the
// program itself run as a child process (`dynnet --record OUT ...`, the very
// recorder of the command line, off screen), so that the window stays live
// meanwhile. The child writes a line a frame on its standard output
// (--progress-lines), which the status bar shows as a progress bar beside a
// Cancel button; Cancel ends the child as Ctrl+C would, and the recorder
// then leaves nothing under OUT's name.
class RecordJob : public QObject {
  Q_OBJECT

 public:
  RecordJob(QStatusBar* bar, QObject* parent = nullptr);
  ~RecordJob() override;

  // The program run; by default this program.
  void setProgram(const QString& program) { program_ = program; }
  const QString& program() const { return program_; }

  // Starts `program --record OUT arguments...`; false (nothing started) while
  // another recording runs.
  bool start(const QString& out, const QStringList& arguments);
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // Ends the recording in progress; the child removes what it began.
  void cancel();

  QProgressBar* progress() const { return progress_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 signals:
  // The recording ended: written (true, with what it said), cancelled or
  // failed (false, with the child's reason).
  void finished(bool written, const QString& message);

 private:
  void readProgress();
  void ended(int exitCode, QProcess::ExitStatus status);

  QString program_;
  QString out_;
  QProcess process_;
  QByteArray pending_;
  QString errors_;
  bool cancelled_ = false;
  QProgressBar* progress_;
  QPushButton* cancelButton_;
};
