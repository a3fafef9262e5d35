#include "platform/supervisor/Supervisor.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ProcessList.h"

namespace plat {
namespace {

// For a subreaper whose family must go with it: SIGKILL to every descendant, each reaped, until
// none is left. Also reaps (and so swallows the status of) the supervisor's own children.
void EndEveryDescendant() {
  const pid_t self = ::getpid();
  for (;;) {
    // Only our own children are signalled: their numbers cannot be reused before we reap them.
    // A member whose parent dies is adopted by us (the subreaper) before that parent's end is
    // reported, so the next round finds it.
    ForEachProcess([self](pid_t pid, pid_t parent) {
      if (parent == self) ::kill(pid, SIGKILL);
    });
    int status;
    pid_t reaped;
    do {
      reaped = ::waitpid(-1, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped < 0) return;  // no child left
  }
}

// Sent by the kernel to a child's supervisor when the program that started it is gone.
constexpr int kProgramGone = SIGUSR2;

// The supervisor ends as the child ended: with its exit code, or by the same signal (no core
// file), so that the program reads the child's own status.
[[noreturn]] void endAs(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::kill(::getpid(), sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + sig);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
}

// What the supervisor hands the program's own process, which starts in startProgram.
struct ProgramStart {
  pid_t supervisor;
  int errorFd;
  char* const* candidates;
  char* const* argv;
  char* const* envp;
  const char* workingDir;
};

// The program's own process until its exec: it shares the supervisor's memory (the supervisor
// waits meanwhile), so it only makes system calls and writes nothing but its own stack.
int startProgram(void* arg) {
  const ProgramStart& start = *static_cast<const ProgramStart*>(arg);
  auto fail = [&start](int err) {
    [[maybe_unused]] auto ignored = ::write(start.errorFd, &err, sizeof err);
    ::_exit(127);
  };
  // Should the supervisor be killed outright, the child goes with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != start.supervisor) ::_exit(127);
  // The program learns who its child really is; an error number may follow.
  const pid_t self = ::getpid();
  [[maybe_unused]] auto told = ::write(start.errorFd, &self, sizeof self);
  if (start.workingDir && ::chdir(start.workingDir) != 0) fail(errno);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int err = ENOENT;
  bool denied = false;
  for (char* const* candidate = start.candidates; *candidate; ++candidate) {
    ::execve(*candidate, start.argv, start.envp);
    err = errno;
    if (err == EACCES) denied = true;
  }
  fail(denied ? EACCES : err);
  return 127;
}

}  // namespace

// The supervisor leads the child's group, is the subreaper of its family and starts the program
// as its own child. When that child ends, the supervisor ends with its status (members the child
// left running go on, as they would without it). When the program that started it dies, however
// it dies (the kernel's parent-death signal), the supervisor ends the whole family, members that
// left the group or session included, before it goes itself; a child's own parent-death signal
// alone would leave its descendants running unwatched. Signals meant for the group (terminate's
// SIGTERM) stay blocked in the supervisor, as they came: the child decides.
void BecomeSupervisor(const SupervisorStart& start) {
  const int errorFd = start.errorFd;
  auto fail = [errorFd](int err) {
    [[maybe_unused]] auto ignored = ::write(errorFd, &err, sizeof err);
    ::_exit(127);
  };
  // A program that died before this line is no longer our parent: nothing was started yet.
  ::prctl(PR_SET_PDEATHSIG, kProgramGone);
  if (::getppid() != start.parent) ::_exit(127);
  // Members of the family whose parent ends stay under the supervisor, where both terminate and
  // the supervisor's last act find them.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) fail(errno);
  if (!start.showOutput) {
    const int out = ::open("/dev/null", O_WRONLY);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) fail(errno);
  }
  // Files and sockets that other threads opened without close-on-exec stay with the program.
  if ((errorFd > STDERR_FILENO + 1 && ::syscall(SYS_close_range, STDERR_FILENO + 1, errorFd - 1, 0) != 0) ||
      ::syscall(SYS_close_range, errorFd + 1, ~0U, 0) != 0) {
    for (int fd = STDERR_FILENO + 1; fd < 4096; ++fd)
      if (fd != errorFd) ::close(fd);
  }

  // The program's process shares the supervisor's memory until its exec instead of copying it.
  ProgramStart program{::getpid(), errorFd, start.candidates, start.argv, start.envp, start.workingDir};
  alignas(16) static char stack[64 * 1024];  // the supervisor starts one child
  const pid_t child = ::clone(startProgram, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &program);
  if (child < 0) fail(errno);
  // The child's copy alone closes at its exec, which tells the program the start succeeded.
  ::close(errorFd);

  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, SIGCHLD);
  sigaddset(&wake, kProgramGone);
  for (;;) {
    const int sig = ::sigwaitinfo(&wake, nullptr);
    if (sig == kProgramGone && ::getppid() != start.parent) {
      EndEveryDescendant();
      ::_exit(128 + SIGKILL);
    }
    if (sig != SIGCHLD) continue;
    int status;
    for (pid_t reaped; (reaped = ::waitpid(-1, &status, WNOHANG)) > 0;)
      if (reaped == child) endAs(status);
  }
}

}  // namespace plat
