#pragma once
// Launching the program (or a peer) from a benchmark: a home of the run's own, the environment
// that points the program at it, a start with the standard files on /dev/null and a report pipe
// as descriptor kReportFd, a bounded wait for its end, and the median of what was measured. The launched process dies with
// the benchmark.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/FirstShowReport.h"
#include "bench/TempFolder.h"

namespace bench {

constexpr int kReportFd = 3;  // the descriptor the launched program writes its line to

// A home of its own for the run under TMPDIR, removed at its end.
struct ScratchHome {
  ScratchHome() {
    namespace fs = std::filesystem;
    for (const char* sub : {"/config", "/data", "/cache", "/run"}) fs::create_directories(dir + sub);
    fs::permissions(dir + "/run", fs::perms::owner_all, fs::perm_options::replace);
  }
  TempFolder folder{"orascheme-bench-"};
  std::string dir = folder.dir().string();
};

// The launched program's environment: the home above, the display given, the report hook.
inline std::vector<std::string> ChildEnvironment(const ScratchHome& home, const std::string& display) {
  std::vector<std::string> env = {
      "HOME=" + home.dir,
      "XDG_CONFIG_HOME=" + home.dir + "/config",
      "XDG_DATA_HOME=" + home.dir + "/data",
      "XDG_CACHE_HOME=" + home.dir + "/cache",
      "XDG_RUNTIME_DIR=" + home.dir + "/run",
      std::string(sch::FirstShowReport::kVariable) + "=" + std::to_string(kReportFd),
  };
  if (display.empty()) env.push_back("QT_QPA_PLATFORM=offscreen");
  else env.push_back("DISPLAY=" + display), env.push_back("QT_QPA_PLATFORM=xcb");
  for (const char* keep : {"PATH", "LANG", "LC_ALL"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts argv with env, its standard files on /dev/null and `reportWrite` as descriptor
// kReportFd; the child dies with this process.
inline pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int reportWrite) {
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
  if (::dup2(reportWrite, kReportFd) < 0) ::_exit(127);
  ::execve(args[0], args.data(), envp.data());
  ::_exit(127);
}

// The program to launch: the build beside the benchmark, or another build named by
// ORASCHEME_BENCH_EXE (an older one, for a before-and-after in the same conditions).
inline std::string ProgramToLaunch(const char* built) {
  const char* other = std::getenv("ORASCHEME_BENCH_EXE");
  return other && *other ? other : built;
}

// Whether the process ended within ms milliseconds (it is then reaped).
inline bool WaitForEnd(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace bench
