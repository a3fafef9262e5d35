#pragma once
// Whether a process of a test's stand-in program has ended: no such process, or a zombie left
// for a parent that does not reap it (an orphan under a container's init). And the waits for a
// test's own child, which give up: for its word through a pipe, and for its end.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace schtest {

inline bool ProcessGone(pid_t pid) {
  if (::kill(pid, 0) == -1 && errno == ESRCH) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// A killed process takes a moment to be torn down; allow it generously.
inline bool ProcessGoneSoon(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (ProcessGone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The pid a stand-in wrote to file, once it is there; 0, the test failing, when it is not there
// within the deadline.
inline pid_t WaitForPidFile(const std::string& file,
                            std::chrono::milliseconds limit = testsupport::kPatience) {
  pid_t pid = 0;
  testsupport::WaitUntil([&] {
    std::ifstream(file) >> pid;
    return pid > 0;
  }, limit, "a pid in " + file);
  return pid;
}

// Reads the n bytes a child writes into a pipe (read end `fd`) to tell the test something. False,
// the test failing naming what it waited for, when they have not all come within the limit or
// the pipe was closed first.
inline bool ReadFromChild(int fd, void* into, size_t n, std::string_view what,
                          std::chrono::milliseconds limit = testsupport::kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto* at = static_cast<char*>(into);
  for (size_t got = 0; got < n;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      ADD_FAILURE() << "gave up after " << limit.count() << " ms waiting for " << what;
      return false;
    }
    const ssize_t r = ::read(fd, at + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ADD_FAILURE() << "the pipe closed while waiting for " << what;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

// The wait status of the test's child `pid` once it has ended. A child still running when the
// limit passes is killed and reaped, so that nothing stays behind and the wait ends; the test
// then fails naming what it waited for, and -1 is returned.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit = testsupport::kPatience,
                       std::string_view what = "the child process to end") {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) {
      ADD_FAILURE() << "cannot wait for process " << pid << " (" << what << "): errno " << errno;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ADD_FAILURE() << "gave up after " << limit.count() << " ms waiting for " << what << " (process " << pid
                << ", now killed)";
  return -1;
}

}  // namespace schtest
