#pragma once

// The program run as a process the way a user runs it with no display
// server: every display variable gone, the clock in UTC.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace e2e_test {

// Generous: the machine may be loaded, and the sanitizer build is slow.
constexpr int kLongWaitMs = 180000;

struct Finished {
  int exitCode = -1;  // -1 when the process did not exit by itself
  QString out;
  QString err;
};

// Runs `program` with no display of any kind and TZ=UTC0; `extra`
// ("NAME=value" each) adds to its environment. `leakCheck` false: in a
// sanitizer build, LeakSanitizer leaves the child unchecked. That is for
// children on which its tracer crashes at exit ("Tracer caught signal 11"
// while it walks a thread's dynamic TLS; it depends on the number of
// threads, llvmpipe's among them), which says nothing about the program.
inline Finished runWithoutDisplay(const QString& program, const QStringList& arguments,
                                  const QStringList& extra = {}, bool leakCheck = true) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  environment.insert("TZ", "UTC0");
  for (const QString& pair : extra) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
  if (!leakCheck && environment.contains("ASAN_OPTIONS")) {
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(kLongWaitMs));
  Finished done;
  done.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  done.out = QString::fromUtf8(process.readAllStandardOutput());
  done.err = QString::fromUtf8(process.readAllStandardError());
  return done;
}

}  // namespace e2e_test
