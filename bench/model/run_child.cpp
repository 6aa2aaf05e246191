// run_child PROGRAM [ARG...]
//
// Runs the program as a child and, once it has ended, appends one line
//   @@run_child wall_s=SECONDS maxrss_kib=KIB status=CODE
// to standard output (after whatever the program wrote there).
//
// The benchmarks start their child processes through this small program
// rather than directly: on Linux a process started from a large one carries
// the large one's peak memory in its own peak (exec keeps the high-water mark
// of the address space it replaces), so a child spawned straight from a
// benchmark that has just loaded a data set would report that memory as its
// own. A child of this small process starts from a small high-water mark.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  auto end = std::chrono::steady_clock::now();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("\n@@run_child wall_s=%.6f maxrss_kib=%ld status=%d\n",
              std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, code);
  return code;
}
