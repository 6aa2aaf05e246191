/*
 * Support code for benchmark programs: it settles the paths they use, silences standard error for
 * a scope, runs other programs as children and measures them. One table of paths starts from
 * build-time defaults; runBenchmarks lets the command line overwrite it before any benchmark runs,
 * and the child launcher reads it from there. A child's standard output comes back through a pipe,
 * and the launcher's closing report line is cut from it and turned into time, memory and exit
 * status. The remaining helpers pick values out of such lines and turn file sizes and peaks into
 * benchmark counters.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace bench {
namespace {

// The table is built on the first call, so the defaults are in place however early a caller asks.
Paths& mutablePaths() {
  static Paths p{
      DYNNET_BENCH_DATASET,     DYNNET_BENCH_BIG_DATASET, DYNNET_BENCH_PEERS_DIR,
      DYNNET_BENCH_SCRATCH_DIR, DYNNET_BENCH_LOAD_ONCE,   DYNNET_BENCH_RUN_CHILD,
      "/usr/bin/python3",       "node",
  };
  return p;
}

}  // namespace

void parsePathFlags(int* argc, char** argv) {
  Paths& p = mutablePaths();
  struct Flag {
    const char* name;
    std::string* value;
  } flags[] = {
      {"--dataset=", &p.dataset},   {"--big_dataset=", &p.bigDataset},
      {"--peers_dir=", &p.peersDir},   {"--scratch_dir=", &p.scratchDir},
      {"--load_once=", &p.loadOnce}, {"--run_child=", &p.runChild},
      {"--python=", &p.python},
      {"--node=", &p.node},
  };
  // The arguments that are not ours move down in place, after the program name. kept never passes
  // i, so no unread argument is overwritten: {prog, --node=x, --other} becomes {prog, --other}
  // with a count of 2.
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    bool ours = false;
    for (const Flag& f : flags) {
      size_t n = std::strlen(f.name);
      if (std::strncmp(argv[i], f.name, n) == 0) {
        *f.value = argv[i] + n;
        ours = true;
        break;
      }
    }
    if (!ours) argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
}

const Paths& paths() { return mutablePaths(); }

// Text still buffered is flushed first, so that it reaches the old destination. If no target can
// be opened, standard error stays as it was.
QuietStandardError::QuietStandardError(bool toTemporaryFile) {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  int target = -1;
  if (toTemporaryFile) {
    char name[] = "/tmp/dynnet-bench-stderr-XXXXXX";
    target = mkostemp(name, O_CLOEXEC);
    // The name goes at once; the file itself lasts until the last descriptor to it is closed.
    if (target >= 0) unlink(name);
  } else {
    target = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  if (target >= 0) {
    // The duplicate does not inherit O_CLOEXEC, so children started in this scope write to the
    // target too.
    dup2(target, STDERR_FILENO);
    close(target);
  }
}

// Flushes before switching back, or text buffered during the quiet scope would come out on the
// restored standard error.
QuietStandardError::~QuietStandardError() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
}

namespace {

ChildRun spawnChild(const std::vector<std::string>& argv, const char* standardError) {
  ChildRun run;
  std::vector<char*> args;
  args.push_back(const_cast<char*>(paths().runChild.c_str()));
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; only the copy made on its
  // standard output survives.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (standardError) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, standardError,
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }

  std::fflush(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, the read loop below would never see the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return run;
  }
  run.started = true;

  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  // The pipe is drained before the wait: a child blocked on a full pipe would never exit.
  close(pipeFds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  // The launcher's last line gives the child's own figures.
  size_t report = run.output.rfind("\n@@run_child ");
  // Without a report the output is kept whole and the figures keep their initial values, though
  // started is true.
  if (report == std::string::npos) return run;
  std::string line = run.output.substr(report + 1);
  run.output.erase(report);
  std::string wall = valueAfter(line, "wall_s");
  std::string rss = valueAfter(line, "maxrss_kib");
  std::string code = valueAfter(line, "status");
  run.wallSeconds = wall.empty() ? 0.0 : std::stod(wall);
  // A report with maxrss_kib=2048 gives 2.0 MiB.
  run.maxRssMiB = rss.empty() ? 0.0 : std::stod(rss) / 1024.0;  // Linux: KiB
  run.exitStatus = code.empty() ? -1 : std::stoi(code);
  return run;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& argv, bool quietStandardError) {
  return spawnChild(argv, quietStandardError ? "/dev/null" : nullptr);
}

ChildRun runChild(const std::vector<std::string>& argv, const std::string& standardError) {
  return spawnChild(argv, standardError.c_str());
}

// Takes the text from the first "key=" up to the next blank or line end; empty if the key is
// absent.
std::string valueAfter(const std::string& text, const std::string& key) {
  std::string needle = key + "=";
  size_t at = text.find(needle);
  if (at == std::string::npos) return {};
  at += needle.size();
  size_t end = text.find_first_of(" \t\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

double fileMiB(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / (1024.0 * 1024.0)
                                        : 0.0;
}

void setPeakMemoryCounters(benchmark::State& state, double peakMiB, const std::string& file,
                           const std::string& records) {
  const double size = fileMiB(file);
  state.counters["peak_MiB"] = peakMiB;
  state.counters["file_MiB"] = size;
  state.counters["peak_vs_file"] = size > 0 ? peakMiB / size : 0.0;
  state.counters["records"] = std::stod(records.empty() ? "0" : records);
  state.counters["cores"] = std::thread::hardware_concurrency();
}

int runBenchmarks(int argc, char** argv) {
  // Our own flags must go first, since the library's check for unrecognized arguments would reject
  // them.
  parsePathFlags(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
