#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ProcessFamily.h"
#include "platform/ProcessRegistry.h"
#include "platform/supervisor/Supervisor.h"

extern char** environ;

namespace plat {
namespace {

std::string errorText(int err) { return std::error_code(err, std::generic_category()).message(); }

// The parent's environment with the extra entries put in; an entry replaces one of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra) {
      if (nameOf(x) == nameOf(entry)) {
        replaced = true;
        break;
      }
    }
    if (!replaced) env.push_back(std::move(entry));
  }
  for (const auto& x : extra) {
    // The last of several entries of one name wins, as it would with setenv.
    std::erase_if(env, [&](const std::string& e) { return nameOf(e) == nameOf(x); });
    env.push_back(x);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

int waitpidRetrying(pid_t pid, int* status) {
  int r;
  do {
    r = ::waitpid(pid, status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Where a bare program name may be found: each folder of the program's PATH (the default search
// path when unset), in order. Worked out here, so that the child only calls execve.
std::vector<std::string> candidatesFor(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> out;
  for (;;) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    out.push_back((dir.empty() ? std::string(".") : std::string(dir)) + "/" + program);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

// A descriptor number above the standard three, so that setting those up cannot close it.
int aboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// Where the supervisor program may be, in order: beside the program's own executable (the two are
// installed together), then where the build tree made it (for programs built elsewhere in it:
// the test programs, the benchmarks).
const std::vector<std::string>& supervisorPlaces() {
  static const std::vector<std::string> places = [] {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) out.push_back((self.parent_path() / kSupervisorName).string());
#ifdef ORASCHEME_SUPERVISOR
    if (out.empty() || out.front() != ORASCHEME_SUPERVISOR) out.push_back(ORASCHEME_SUPERVISOR);
#endif
    return out;
  }();
  return places;
}

// The first of places that is an executable file; empty, and why in error, when none is.
std::string findSupervisor(const std::vector<std::string>& places, std::string& error) {
  for (const auto& place : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec) && ::access(place.c_str(), X_OK) == 0) return place;
  }
  error = "no child supervisor program to start: looked for";
  for (size_t i = 0; i < places.size(); ++i)
    error += (i == 0 ? " \"" : i + 1 == places.size() ? "\" and \"" : "\", \"") + places[i];
  error += places.empty() ? " it nowhere" : "\"";
  return {};
}

// The supervisor's command line (platform/supervisor/Supervisor.h).
std::vector<std::string> supervisorCommand(const std::string& supervisor, int errorFd, const SpawnOptions& options,
                                           const std::vector<std::string>& candidates,
                                           const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> out{supervisor,
                               std::to_string(::getpid()),
                               std::to_string(errorFd),
                               options.showOutput ? "show" : "hide",
                               options.workingDir,
                               std::to_string(candidates.size())};
  out.reserve(out.size() + candidates.size() + 1 + argv.size() + env.size());
  out.insert(out.end(), candidates.begin(), candidates.end());
  out.push_back(std::to_string(argv.size()));
  out.insert(out.end(), argv.begin(), argv.end());
  out.insert(out.end(), env.begin(), env.end());
  return out;
}

// Starts the supervisor with every signal blocked (no handler of the program may run in it),
// default dispositions (the program's own handlers and its ignored SIGXFSZ are not the child's),
// leading a group of its own, and the error pipe's writing end passed on. Returns 0 and its pid,
// or the error number.
int startSupervisor(const std::string& supervisor, std::vector<std::string>& command, int errorFd, pid_t& pid) {
  std::vector<char*> argv = pointers(command);
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  if (int err = posix_spawnattr_init(&attr)) return err;
  if (int err = posix_spawn_file_actions_init(&actions)) {
    posix_spawnattr_destroy(&attr);
    return err;
  }
  sigset_t all;
  sigfillset(&all);
  int err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  if (!err) err = posix_spawnattr_setsigmask(&attr, &all);
  if (!err) err = posix_spawnattr_setsigdefault(&attr, &all);
  if (!err) err = posix_spawnattr_setpgroup(&attr, 0);
  // The same number: close-on-exec is cleared for the supervisor alone.
  if (!err) err = posix_spawn_file_actions_adddup2(&actions, errorFd, errorFd);
  if (!err) err = posix_spawn(&pid, supervisor.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return err;
}

}  // namespace

std::shared_ptr<Process> Process::spawn(const SpawnOptions& options) {
  return spawn(options, &ProcessRegistry::global());
}

std::shared_ptr<Process> Process::spawn(const SpawnOptions& options, ProcessRegistry* registry) {
  std::shared_ptr<Process> p(new Process());
  p->startChild(options, registry);
  if (!p->started()) {
    MutexLock lock(p->mutex_);
    p->exitCode_ = kExitStartFailed;
    return p;
  }
  if (registry) {
    p->registry_ = registry;
    if (!registry->add(p)) p->terminate(kExitTerminatedOnClose);
  }
  return p;
}

int Process::runAndWait(const SpawnOptions& options,
                        const std::function<void(const std::shared_ptr<Process>&)>& started,
                        std::string* startError) {
  return runAndWait(options, started, startError, &ProcessRegistry::global());
}

int Process::runAndWait(const SpawnOptions& options,
                        const std::function<void(const std::shared_ptr<Process>&)>& started,
                        std::string* startError, ProcessRegistry* registry) {
  auto p = spawn(options, registry);
  if (startError) *startError = p->startError();
  if (!p->started()) return kExitStartFailed;
  if (started) started(p);
  return p->wait();
}

void Process::startChild(const SpawnOptions& options, const ProcessRegistry* registry) {
  if (options.program.empty()) {
    startError_ = "no program to start";
    return;
  }
  std::string program = options.program;
  if (program.find('/') != std::string::npos && program.front() != '/') {
    std::error_code ec;
    auto abs = std::filesystem::absolute(program, ec);
    if (!ec) program = abs.string();
  }

  std::string supervisor =
      findSupervisor(options.supervisor.empty() ? supervisorPlaces() : std::vector{options.supervisor}, startError_);
  if (supervisor.empty()) {
    startError_ = "cannot start \"" + options.program + "\": " + startError_;
    return;
  }

  std::vector<std::string> argTexts;
  argTexts.reserve(options.args.size() + 1);
  argTexts.push_back(options.program);
  argTexts.insert(argTexts.end(), options.args.begin(), options.args.end());

  // The child reports its pid and then a failed start (the error number) through this pipe; it
  // closes at a successful exec.
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    startError_ = "cannot start \"" + options.program + "\": " + errorText(errno);
    return;
  }
  errorPipe[0] = aboveStandard(errorPipe[0]);
  errorPipe[1] = aboveStandard(errorPipe[1]);
  if (errorPipe[0] < 0 || errorPipe[1] < 0) {
    startError_ = "cannot start \"" + options.program + "\": " + errorText(errno);
    if (errorPipe[0] >= 0) ::close(errorPipe[0]);
    if (errorPipe[1] >= 0) ::close(errorPipe[1]);
    return;
  }
  std::vector<std::string> command = supervisorCommand(supervisor, errorPipe[1], options, candidatesFor(program),
                                                       argTexts, childEnvironment(options.extraEnv));
  pid_t pid = -1;
  const int spawnErr = startSupervisor(supervisor, command, errorPipe[1], pid);
  ::close(errorPipe[1]);
  if (spawnErr != 0) {
    ::close(errorPipe[0]);
    startError_ = "cannot start \"" + options.program + "\": the child supervisor program \"" + supervisor +
                  "\" does not start: " + errorText(spawnErr);
    return;
  }
  // The start is over once the pipe closes (the child's exec, or the supervisor's end). An exec
  // that does not return (a program on a file system that does not answer) is given up after the
  // start limit, and within a tenth of a second once the registry closes: the supervisor's group
  // is killed.
  const auto deadline = std::chrono::steady_clock::now() + options.startLimit;
  bool givenUp = false;
  auto readWhole = [&, fd = errorPipe[0]](void* into, size_t size) {
    while (!givenUp) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        givenUp = true;
        break;
      }
      pollfd ready{fd, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        // Silent for a while as the program closes: a start that would finish has done so (and
        // its child is then ended with the others).
        givenUp = registry && registry->closing();
        continue;
      }
      ssize_t n;
      do {
        n = ::read(fd, into, size);
      } while (n < 0 && errno == EINTR);
      return n == static_cast<ssize_t>(size);
    }
    return false;
  };
  pid_t programPid = -1;
  int childErr = 0;
  if (!readWhole(&programPid, sizeof programPid)) programPid = -1;
  if (programPid > 0 && !readWhole(&childErr, sizeof childErr)) childErr = 0;
  ::close(errorPipe[0]);
  if (givenUp) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    waitpidRetrying(pid, &status);
    startError_ = "cannot start \"" + options.program + "\": " +
                  (registry && registry->closing() ? std::string("the program is closing")
                                                   : "it did not start within " +
                                                         std::to_string(options.startLimit.count()) + " ms");
    return;
  }
  if (programPid <= 0) {
    // The supervisor ended before it started anything (a broken or foreign program in its place).
    int status = 0;
    waitpidRetrying(pid, &status);
    startError_ = "cannot start \"" + options.program + "\": the child supervisor program \"" + supervisor +
                  "\" ended before starting it, with exit code " + std::to_string(exitCodeOf(status));
    return;
  }
  if (childErr != 0) {
    int status;
    waitpidRetrying(pid, &status);
    std::string where;
    if (!options.workingDir.empty() && !std::filesystem::is_directory(options.workingDir))
      where = " in \"" + options.workingDir + "\"";
    startError_ = "cannot start \"" + options.program + "\"" + where + ": " + errorText(childErr);
    return;
  }

  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  wakefd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (pidfd_ < 0 || wakefd_ < 0) {
    // Without them the child could not be waited for without polling: do not leave it running.
    startError_ = "cannot watch \"" + options.program + "\": " + errorText(errno);
    ::kill(-pid, SIGKILL);
    int status;
    waitpidRetrying(pid, &status);
    return;
  }
  pid_ = pid;
  programPid_ = programPid;
  family_ = std::make_unique<ProcessFamily>(pid);
}

Process::~Process() {
  if (pid_ > 0 && !exitCode_) {
    family_->Signal(SIGKILL);
    ::kill(-pid_, SIGKILL);
    int status;
    waitpidRetrying(pid_, &status);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (wakefd_ >= 0) ::close(wakefd_);
}

std::optional<int> Process::exitCode() const {
  MutexLock lock(mutex_);
  return exitCode_;
}

int Process::wait() {
  auto self = shared_from_this();  // the registry may drop its reference while we finish
  MutexLock lock(mutex_);
  for (;;) {
    if (exitCode_) return *exitCode_;
    if (!reaping_) break;
    lock.wait(ended_);
  }
  reaping_ = true;

  while (!exited_) {
    int timeout = -1;
    if (terminateCode_ && !killed_) {
      auto now = std::chrono::steady_clock::now();
      if (now >= killDeadline_) {
        family_->Signal(SIGKILL);
        ::kill(-pid_, SIGKILL);
        killed_ = true;
      } else {
        timeout = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(killDeadline_ - now).count());
      }
    }
    lock.unlock();
    pollfd fds[2] = {{pidfd_, POLLIN, 0}, {wakefd_, POLLIN, 0}};
    int r = ::poll(fds, 2, timeout);
    int pollErr = errno;
    if (r > 0 && (fds[1].revents & POLLIN)) {
      std::uint64_t n;
      [[maybe_unused]] auto ignored = ::read(wakefd_, &n, sizeof n);
    }
    lock.lock();
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) exited_ = true;
    if (r < 0 && pollErr != EINTR) exited_ = true;  // cannot watch any more: fall back to blocking waitpid
  }
  // The ended child is not reaped yet, so its group id cannot have been reused: anything left of
  // a terminated family goes now, in the group or out of it.
  if (terminateCode_) {
    if (!killed_) ::kill(-pid_, SIGKILL);
    family_->Signal(SIGKILL);
    killed_ = true;
  }
  lock.unlock();

  int status = 0;
  int code = waitpidRetrying(pid_, &status) == pid_ ? exitCodeOf(status) : 128;

  lock.lock();
  exitCode_ = terminateCode_ ? *terminateCode_ : code;
  reaping_ = false;
  const int result = *exitCode_;
  lock.unlock();
  ended_.notify_all();
  if (registry_) registry_->remove(this);
  return result;
}

bool Process::terminate(int exitCode, std::chrono::milliseconds grace, const ProcessTable* table) {
  MutexLock lock(mutex_);
  if (pid_ <= 0 || exitCode_ || exited_ || terminateCode_) return false;
  pollfd fd{pidfd_, POLLIN, 0};
  if (::poll(&fd, 1, 0) > 0) return false;  // already ended on its own: its own code stands
  terminateCode_ = exitCode;
  killDeadline_ = std::chrono::steady_clock::now() + grace;
  // The family is looked up while the child still lives: once the group's signal has ended it,
  // members that left the group are no longer its descendants.
  family_->Signal(SIGTERM, table);
  ::kill(-pid_, SIGTERM);
  std::uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wakefd_, &one, sizeof one);
  return true;
}

}  // namespace plat
