// long_run [--ticks N | --full] [--edges N] [--data PATH]
//
// Plays a generated data set of 100,000 edges (5,000 people, 2,000 time
// stamps) at animation rate 0 through the view's own clock, headless: a
// QApplication on the offscreen platform, the view never shown, so each tick
// is the model's setTime and the one-shot timer that schedules the next. It
// reports the resident memory after the load, after the first pass through
// the data's whole time range, at every tenth of the run and at its end.
// The memory must not grow once the first pass is done: the program exits
// with 1 when the end lies more than 4 MiB (and 2 %) above that point.
//
//   --ticks N  plays N ticks (default 20,000: a few seconds, two and a half
//              passes through the data)
//   --full     plays ten minutes' worth of ticks: the count that ten minutes
//              at rate 0 make on this machine, taken from the speed of the
//              first 100,000 ticks (a dozen passes through the data, long
//              after the layout has settled), then fixed and printed
//   --edges N  records of the generated data set (default 100,000)
//   --data P   plays the data set at P instead of a generated one

#include <QApplication>
#include <QEvent>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HardeningData.h"
#include "model/DynamicNetwork.h"
#include "platform/qt/OneShotTimer.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

using Clock = std::chrono::steady_clock;

double residentMiB() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0.0;
  long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  if (read != 2) return 0.0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

struct Sample {
  long tick;
  double seconds;
  double residentMiB;
  double modelTime;
};

// Counts the ticks of the clock through the view's ticked signal, which
// comes after every tick (a timer event may run several). The clock's own
// counter moves at every tick (with the default frame skip), which checks
// that each signal is one tick.
class TickWatch : public QObject {
 public:
  TickWatch(DynamicNetworkOpenGLView* view, DynamicNetwork* model, long ticks)
      : view_(view), model_(model), ticks_(ticks) {
    connect(view, &DynamicNetworkOpenGLView::ticked, this, [this] { ticked(); });
  }

  // Call right before play.
  void begin() {
    start_ = Clock::now();
    counted_ = 0;
    lastCounter_ = animationTickCounter();
    lastTime_ = model_->time();
  }

  long counted() const { return counted_; }
  long mismatches() const { return mismatches_; }
  const std::vector<Sample>& samples() const { return samples_; }
  void setTicks(long ticks) { ticks_ = ticks; }

  std::vector<long> sampleAt;  // tick counts after which to sample
  long firstPass = 0;          // the tick after which the time first wrapped
  long calibrate = 0;          // the tick after which onCalibrate is called
  std::function<void(double seconds)> onCalibrate;

 private:
  void ticked() {
    ++counted_;
    tickDone();
    lastCounter_ = animationTickCounter();
    if (counted_ >= ticks_) view_->stop();  // the chain ends at its next event
  }

  void tickDone() {
    if (animationTickCounter() == lastCounter_) ++mismatches_;
    const double time = model_->time();
    if (firstPass == 0 && time < lastTime_) {
      firstPass = counted_;
      samples_.push_back(sample(time));
    }
    lastTime_ = time;
    for (long at : sampleAt) {
      if (at == counted_) samples_.push_back(sample(time));
    }
    if (counted_ == calibrate && onCalibrate) onCalibrate(elapsed());
  }

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  Sample sample(double time) const { return {counted_, elapsed(), residentMiB(), time}; }

  DynamicNetworkOpenGLView* view_;
  DynamicNetwork* model_;
  long ticks_;
  Clock::time_point start_;
  long counted_ = 0, mismatches_ = 0;
  int32_t lastCounter_ = 0;
  double lastTime_ = 0.0;
  std::vector<Sample> samples_;
};

// Loads with standard error sent to the null device: the dump of 100,000
// edges is of no interest here, and the loader leaves it out.
void loadQuietly(DynamicNetwork& model, const std::string& path) {
  const bench::QuietStandardError quiet;
  model.setPath(path);
}

void usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--ticks N | --full] [--edges N] [--data PATH]\n", program);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  long ticks = 20000;
  bool full = false;
  unsigned long long edges = 100000;
  std::string data;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ticks" && i + 1 < argc) {
      ticks = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--full") {
      full = true;
    } else if (arg == "--edges" && i + 1 < argc) {
      edges = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else {
      usage(argv[0]);
    }
  }
  if (ticks <= 0) usage(argv[0]);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::string generated;
  if (data.empty()) {
    char pattern[] = "/tmp/dynnet-long-run-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
      std::perror("mkstemp");
      return 1;
    }
    close(fd);
    generated = data = pattern;
    hardening_data::writePlay(data.c_str(), edges);
  }

  DynamicNetwork model;
  loadQuietly(model, data);
  if (!generated.empty()) std::remove(generated.c_str());
  DynamicNetworkOpenGLView view;
  view.setModel(&model);
  view.setAnimationRate(0.0f);
  std::printf("data set: %d edges, %d nodes, %d s from first to last time stamp\n",
              model.edgeCount(), model.nodeCount(), model.timespan());
  // The start-up tick of the view ends its chain at once (not playing).
  while (pendingOneShotTimers() > 0) QCoreApplication::processEvents();

  const double afterLoad = residentMiB();
  const long calibrationTicks = 100000;
  TickWatch watch(&view, &model, full ? calibrationTicks * 1000 : ticks);
  if (full) {
    watch.calibrate = calibrationTicks;
    watch.onCalibrate = [&](double seconds) {
      ticks = static_cast<long>(600.0 / (seconds / static_cast<double>(calibrationTicks)));
      watch.setTicks(ticks);
      for (int part = 1; part <= 10; ++part) watch.sampleAt.push_back(ticks / 10 * part);
      watch.sampleAt.back() = ticks;
      std::printf("ten minutes at rate 0: %.3f ms a tick, so %ld ticks\n",
                  1000.0 * seconds / static_cast<double>(calibrationTicks), ticks);
      std::fflush(stdout);
    };
  } else {
    for (int part = 1; part <= 10; ++part) watch.sampleAt.push_back(ticks / 10 * part);
    watch.sampleAt.back() = ticks;
  }

  const Clock::time_point start = Clock::now();
  watch.begin();
  view.play();
  while (view.playing() || pendingOneShotTimers() > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("played %ld ticks in %.1f s (%.3f ms a tick); %ld ticks did not move the clock's "
              "counter\n",
              watch.counted(), seconds, 1000.0 * seconds / static_cast<double>(watch.counted()),
              watch.mismatches());
  std::printf("resident memory after the load: %.1f MiB\n", afterLoad);
  std::printf("%10s %9s %14s %16s\n", "tick", "seconds", "resident_MiB", "model_time");
  double firstPass = 0.0, end = 0.0;
  for (const Sample& s : watch.samples()) {
    std::printf("%10ld %9.1f %14.1f %16.1f%s\n", s.tick, s.seconds, s.residentMiB, s.modelTime,
                s.tick == watch.firstPass ? "   (first wrap to the start)" : "");
    if (s.tick == watch.firstPass) firstPass = s.residentMiB;
    end = s.residentMiB;
  }
  if (watch.firstPass == 0) {
    std::printf("the run did not wrap around the data's time range; play more ticks\n");
    return 1;
  }
  const double growth = end - firstPass;
  const bool grows = growth > 4.0 && growth > 0.02 * firstPass;
  std::printf("resident memory: %.1f MiB after the load, %.1f MiB after the first pass, "
              "%.1f MiB at the end: %s\n",
              afterLoad, firstPass, end, grows ? "GROWS" : "does not grow");
  return grows || watch.mismatches() != 0 ? 1 : 0;
}
