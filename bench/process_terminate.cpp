// How long terminate() takes to end a command file and the grandchild it started: from the call
// until the child is reaped and the grandchild is gone. Goal: well within 1 s, also for a family
// that ignores SIGTERM (then the default grace period decides).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/TempFolder.h"
#include "platform/Process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string fakeCmd() {
  if (const char* p = std::getenv("ORASCHEME_FAKE_CMD")) return p;
  return ORASCHEME_SOURCE_DIR "/tools/fake_cmd.sh";
}

bool gone(pid_t pid) {
  if (::kill(pid, 0) == -1 && errno == ESRCH) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

void BM_TerminateFamily(benchmark::State& state) {
  const bool ignoreTerm = state.range(0) != 0;
  const bench::TempFolder folder("orascheme-bench-");
  const fs::path pidFile = folder.path("gc.pid");
  double worst = 0;
  for (auto _ : state) {
    fs::remove(pidFile);
    plat::SpawnOptions o;
    o.program = fakeCmd();
    o.args = {"--grandchild", pidFile.string(), "--sleep", "60"};
    if (ignoreTerm) o.args.push_back("--ignore-term");
    auto p = plat::Process::spawn(o, nullptr);
    if (!p->started()) {
      state.SkipWithError(p->startError().c_str());
      break;
    }
    // Each wait gives up after 10 s: far beyond what it takes, so only a fault reaches it.
    pid_t grandchild = 0;
    for (const auto until = Clock::now() + 10s; grandchild <= 0 && Clock::now() < until; std::this_thread::sleep_for(2ms))
      std::ifstream(pidFile) >> grandchild;
    if (grandchild <= 0) {
      state.SkipWithError("the grandchild did not start within 10 s");
      break;
    }

    const auto start = Clock::now();
    p->terminate(plat::kExitTerminatedByUser);
    const int code = p->wait();
    while (!gone(grandchild) && Clock::now() < start + 10s) std::this_thread::yield();
    if (!gone(grandchild)) {
      ::kill(grandchild, SIGKILL);
      state.SkipWithError("the grandchild outlived terminate by 10 s");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    if (code != plat::kExitTerminatedByUser) state.SkipWithError("wrong exit code");
  }
  state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_TerminateFamily)->Arg(0)->Arg(1)->ArgName("ignores_sigterm")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
