// orascheme-supervisor: reads the command line Process.cpp writes (Supervisor.h) and becomes the
// child's supervisor. Not meant to be started by hand: it says so and ends with 127.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/supervisor/Supervisor.h"

namespace {

[[noreturn]] void refuse() {
  std::fprintf(stderr, "%s: starts a child process for orascheme and is not meant to be run by hand\n",
               plat::kSupervisorName);
  ::_exit(127);
}

// A whole decimal number from min to max; refuses anything else.
long number(const char* text, long min, long max) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < min || value > max) refuse();
  return value;
}

// The count at argv[at] and as many arguments after it, copied into a null-terminated list.
char** list(int argc, char** argv, int& at) {
  if (at >= argc) refuse();
  const char* countText = argv[at++];
  const long count = number(countText, 0, argc - at);
  auto** out = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
  if (!out) refuse();
  for (long i = 0; i < count; ++i) out[i] = argv[at++];
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked from the start (as posix_spawn starts it); so too when started otherwise: the signals
  // it waits for are taken with sigwaitinfo, and those meant for the group are the child's.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  if (argc < 7) refuse();
  plat::SupervisorStart start{};
  start.parent = static_cast<pid_t>(number(argv[1], 1, INT_MAX));
  start.errorFd = static_cast<int>(number(argv[2], STDERR_FILENO + 1, INT_MAX));
  if (std::strcmp(argv[3], "show") != 0 && std::strcmp(argv[3], "hide") != 0) refuse();
  start.showOutput = std::strcmp(argv[3], "show") == 0;
  start.workingDir = argv[4][0] != '\0' ? argv[4] : nullptr;
  int at = 5;
  start.candidates = list(argc, argv, at);
  start.argv = list(argc, argv, at);
  if (!start.candidates[0] || !start.argv[0]) refuse();
  start.envp = argv + at;
  // Inherited open for the supervisor alone: the child's copy closes at its exec, which is what
  // tells the program that the start succeeded.
  if (::fcntl(start.errorFd, F_SETFD, FD_CLOEXEC) != 0) refuse();
  plat::BecomeSupervisor(start);
}
