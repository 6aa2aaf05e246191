// dynnet: animates a network whose edges change over time.
//   dynnet [--play] [--format F] [--columns LIST] [--time-unit U] [--utc | --tz ZONE] [--seed S] [SETTINGS...] [DATASET]
//   dynnet --record OUT --frames N [options] [SETTINGS...] DATASET   (no window)

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/BackgroundLoad.h"
#include "app/CommandLine.h"
#include "app/DynamicNetworkController.h"
#include "app/MainWindow.h"
#include "app/Recorder.h"
#include "model/DynamicNetwork.h"
#include "platform/RandomSeed.h"
#include "platform/TimeText.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

void print(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line is read before anything of Qt exists, so that --help
  // and --version work without a display.
  const CommandLine commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.action) {
    case CommandLine::Action::Help:
      print(stdout, helpText());
      return 0;
    case CommandLine::Action::Version:
      print(stdout, versionText());
      return 0;
    case CommandLine::Action::Misuse:
      print(stderr, "dynnet: " + commandLine.error + "\n" +
                        (commandLine.exportGraph ? exportUsageText()
                         : commandLine.record    ? recordUsageText()
                                                 : usageText()) +
                        "Try 'dynnet --help' for more information.\n");
      return kMisuseExitStatus;
    case CommandLine::Action::Run:
      break;
  }

  // The zones are values handed to what reads and shows dates; the
  // process's TZ is left as it is. A name the zone database lacks is a
  // misuse.
  const auto zoneNamed = [&commandLine](const std::optional<std::string>& name,
                                        std::optional<TimeZone>& zone) {
    if (!name) return true;
    std::string why;
    zone = TimeZone::named(*name, &why);
    if (zone) return true;
    print(stderr, "dynnet: " + why + "\n" + (commandLine.record ? recordUsageText() : usageText()) +
                      "Try 'dynnet --help' for more information.\n");
    return false;
  };
  ReadOptions readOptions;
  readOptions.format = commandLine.format;
  readOptions.columns = commandLine.columns;
  readOptions.timeUnit = commandLine.timeUnit;
  std::optional<TimeZone> showZone;
  if (!zoneNamed(commandLine.timeZone, readOptions.zone) ||
      !zoneNamed(commandLine.showTimeZone, showZone)) {
    return kMisuseExitStatus;
  }
  if (commandLine.utc) readOptions.zone = TimeZone::utc();

  if (commandLine.seed) setFixedRandomSeed(*commandLine.seed);

  // Qt sees no arguments but the program's name: every argument has been
  // taken above, and a data set named like one of Qt's own options must not
  // be taken by Qt. (Qt's settings are still reachable through its
  // environment variables, QT_QPA_PLATFORM and the like.)
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};

  // A recording shows no window and needs no display server.
  if (commandLine.exportGraph) return runGraphExport(commandLine, readOptions, showZone);
  if (commandLine.record) return runRecording(commandLine, readOptions, showZone, qtArgc, qtArgv);

  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  QApplication application(qtArgc, qtArgv);
  QApplication::setApplicationName(QStringLiteral("dynnet"));
  QApplication::setApplicationVersion(QStringLiteral(DYNNET_VERSION));

  QString reason;
  if (!DynamicNetworkOpenGLView::openGLAvailable(&reason)) {
    const QString problem =
        QStringLiteral("no OpenGL context with fixed-function drawing can be made");
    print(stderr, "dynnet: " + problem.toStdString() +
                      (reason.isEmpty() ? std::string() : " (" + reason.toStdString() + ")") + "\n");
    QMessageBox::critical(nullptr, QStringLiteral("dynnet"),
                          QStringLiteral("dynnet cannot run: ") + problem + QStringLiteral(".") +
                              (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
    return 1;
  }

  auto window = std::make_unique<MainWindow>();
  if (DynamicNetwork* model = window->controller()->model()) model->setReadOptions(readOptions);
  // The settings of the command line, before the data set is opened.
  window->controller()->applySettings(commandLine.settings);
  window->setPlacementSeed(commandLine.seed);
  // A node table given is put in place of every load's own groups.
  if (commandLine.nodeTable) window->openNodeTable(QFile::decodeName(QByteArray::fromStdString(*commandLine.nodeTable)));
  // File ▸ Time zone and View ▸ Show times in show the command line's
  // choices.
  window->chooseTimeZone(commandLine.utc ? QStringLiteral("UTC") : QString::fromStdString(commandLine.timeZone.value_or("")),
                         false);
  if (commandLine.showTimeZone) window->chooseShownZone(QString::fromStdString(*commandLine.showTimeZone));
  window->show();

  // Once the event loop runs (the window has painted by then), the command
  // line acts through the panel, as the user would: the data set goes into
  // its field and is entered, and once it has loaded "Animate" is switched
  // on.
  QTimer::singleShot(0, window.get(), [&window, &commandLine] {
    if (commandLine.dataSet) {
      window->openFromCommandLine(QFile::decodeName(QByteArray::fromStdString(*commandLine.dataSet)),
                                  commandLine.play);
    } else if (commandLine.play) {
      window->switchAnimationOn();
    }
  });

  const int status = application.exec();
  // Closing the window during a load ends the program at once: the reading
  // thread is not waited for.
  window.reset();
  if (BackgroundLoad::unfinishedLoads() > 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
