#pragma once
// The program itself, started as a user starts it (from the build tree, its data in private XDG
// folders under a scratch folder, no desktop: offscreen), for tests that attack it from outside:
// signals, a kill, a second instance, a full disk. Every wait has a deadline (WaitForExit of
// tests/support/ChildProcesses.h waits for the program to end).
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/SchCommon.h"
#include "app/core/SchemeFile.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/FakeTools.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScratchFolder.h"

namespace schtest {

inline const std::string kProgram = ORASCHEME_BINARY_DIR "/app/orascheme";
using testsupport::kFakeCmd;

// Where the program keeps its scheme file when its data lives under dir.
inline std::string SchemeFileUnder(const testsupport::ScratchFolder& dir) {
  const std::string data = dir / "data/orascheme";
  std::filesystem::create_directories(data);
  return data + "/orascheme.sch";
}

// Due now (at 00:00 each day), its timer started at load.
inline void MakeDueAtStart(sch::TSchemeObject& s) {
  s.AutoExec = true;
  s.TimerInterval = 10;
  s.SchemeTime->FMode = sch::tmDay;
  s.SchemeTime->Add(std::make_unique<sch::TSchemeTimeItem>());
}

// count command-file schemes running program with the given parameters, each due at the start
// (MakeDueAtStart).
inline void WriteDueCommandSchemes(const std::string& file, int count, const std::string& program,
                                   const std::string& params) {
  sch::RegisterSchemeClasses();
  sch::TSchemeWrapper w;
  for (int i = 0; i < count; ++i) {
    sch::TSchemeObject* s = w.AddScheme(count == 1 ? "cmd" : "cmd " + std::to_string(i + 1), sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue(program);
    s->FindParam("params")->SetKeyValue(params);
    MakeDueAtStart(*s);
  }
  sch::SaveObjectToFile(file, &w, true);
}

// One command-file scheme running the stand-in with the given parameters, due now.
inline void WriteDueCommandScheme(const std::string& file, const std::string& params) {
  WriteDueCommandSchemes(file, 1, kFakeCmd, params);
}

// Copies what comes through the pipe's read end into out until every writer has closed it, in a
// process of its own that nobody waits for (it is handed to the system at once): the program's
// file-size limit is not its own, so out holds all the program says.
inline void CopyInBackground(int readEnd, int writeEnd, const std::string& out) {
  const pid_t middle = ::fork();
  if (middle == 0) {
    if (::fork() == 0) {
      // Only calls that are safe in the child of a process with threads: no stdio, no heap.
      ::close(writeEnd);
      const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      char buffer[4096];
      for (ssize_t n; to >= 0 && (n = ::read(readEnd, buffer, sizeof buffer)) > 0;)
        for (ssize_t done = 0, w; done < n; done += w)
          if ((w = ::write(to, buffer + done, static_cast<size_t>(n - done))) <= 0) ::_exit(1);
      ::_exit(0);
    }
    ::_exit(0);
  }
  WaitForExit(middle, testsupport::kPatience, "the output copier's first process to hand it over");
}

// The environment the program gets from StartProgram: its home and XDG folders under dir, its
// settings store there too, no desktop, a plain PATH.
inline std::vector<std::string> ProgramEnvironment(const testsupport::ScratchFolder& dir) {
  return {"HOME=" + (dir / "home"), "XDG_DATA_HOME=" + (dir / "data"),
          "XDG_CONFIG_HOME=" + (dir / "config"), "XDG_CACHE_HOME=" + (dir / "cache"),
          "XDG_STATE_HOME=" + (dir / "state"), "ORASCHEME_REGISTRY_DIR=" + (dir / "registry"),
          "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
}

// The exit code of a program whose child could not become the user it was to run as.
inline constexpr int kNoSuchUser = 126;

// Starts the program with exactly env, its output and errors into out; as user when given (the
// child exits with kNoSuchUser when it cannot become that user). With a file-size limit (bytes >
// 0) no file of the program can grow past it: a full disk, as its writes see one (its output goes
// through a pipe then, which the limit does not cut short, and reaches out a moment after it is
// written: wait for it with WaitForText). program: the executable to start (a copy of the
// program, for a user who cannot reach the build tree).
inline pid_t StartProgramWith(std::vector<std::string> env, const std::string& out, rlim_t fileSizeLimit = 0,
                              const testsupport::UserSwitch* user = nullptr,
                              const std::string& program = kProgram) {
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipe[2] = {-1, -1};
  if (fileSizeLimit > 0) {
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    CopyInBackground(pipe[0], pipe[1], out);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (fileSizeLimit > 0) {
      ::dup2(pipe[1], STDOUT_FILENO);
      ::dup2(pipe[1], STDERR_FILENO);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    } else {
      std::freopen(out.c_str(), "w", stdout);
      std::freopen(out.c_str(), "a", stderr);
    }
    if (user && !testsupport::BecomeUser(*user)) ::_exit(kNoSuchUser);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  if (fileSizeLimit > 0) ::close(pipe[0]), ::close(pipe[1]);
  return child;
}

// Starts the program with its data under dir (ProgramEnvironment), as StartProgramWith does.
// extraEnv: more NAME=value entries for its environment.
inline pid_t StartProgram(const testsupport::ScratchFolder& dir, const std::string& out, rlim_t fileSizeLimit = 0,
                          const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env = ProgramEnvironment(dir);
  // A counted build's program adds its counts to the build tree's files as it ends; under the
  // limit those writes stop part-way and leave files that every later counted run fails to read,
  // so a limited program keeps its counts under dir (an ordinary build ignores the name).
  if (fileSizeLimit > 0) env.push_back("GCOV_PREFIX=" + (dir / "counts"));
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return StartProgramWith(std::move(env), out, fileSizeLimit);
}

// Whether the program catches SIGTERM (its close handler is in place) within the deadline: a
// signal sent earlier would end it by the signal's default instead.
inline bool WaitForCloseHandler(pid_t pid, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  do {
    const std::string status = testsupport::ReadAll("/proc/" + std::to_string(pid) + "/status");
    if (const size_t at = status.find("SigCgt:\t"); at != std::string::npos) {
      const unsigned long long caught = std::stoull(status.substr(at + 8, 16), nullptr, 16);
      if (caught & (1ull << (SIGTERM - 1))) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// What is under dir, for telling whether a program wrote anything: each file, folder and link by
// its path below dir, with its kind, size, time of change and mode; the programs' output files
// ("out*") left out.
inline std::string TreeState(const testsupport::ScratchFolder& dir) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir.path(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string relative = std::filesystem::relative(it->path(), dir.path()).string();
    if (relative.starts_with("out")) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    entries.push_back(relative + " mode " + std::to_string(st.st_mode) + " size " + std::to_string(st.st_size) +
                      " changed " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n");
  }
  std::sort(entries.begin(), entries.end());
  std::string state;
  for (const std::string& entry : entries) state += entry;
  return state;
}

// Whether file holds text within the deadline.
inline bool WaitForText(const std::string& file, const std::string& text,
                        std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  do {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && testsupport::ReadAll(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace schtest
