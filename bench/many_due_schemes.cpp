// Many schemes due at once: the program started on a scheme file of N command-file schemes
// (/bin/true), every one due at the start, as a user's machine meets it after a night off. Each
// launch is a fresh process in a home of the run's own, on the offscreen platform.
// Counters (medians over the launches), N = 1 and N = 200 in the same run:
// - recorded_ms_1, recorded_ms_200: from launch until the scheme file holds every scheme's
//   finished record; recorded_ratio = recorded_ms_200 / recorded_ms_1 (goal: at most 10 on 2
//   cores: `taskset -c 0,1`);
// - shown_ms_200: from launch to the window's first frame with 200 due (goal: within 2 s);
// - sigterm_ms_200: from SIGTERM, sent while the 200 runs go on (once the first of them is in
//   the file), to the program's end (goal: within 2 s).
// ORASCHEME_BENCH_EXE, when set, names another build of the program to launch instead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/SchCommon.h"
#include "app/core/SchemeFile.h"
#include "app/gui/FirstShowReport.h"
#include "bench/LaunchedProgram.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRecordedTimeoutMs = 600000;
constexpr int kEndTimeoutMs = 60000;

std::string SchemeFileIn(const bench::ScratchHome& home) { return home.dir + "/data/orascheme/orascheme.sch"; }

// count command-file schemes running /bin/true, each due now (00:00 each day, never run).
void WriteDueSchemes(const std::string& file, int count) {
  sch::RegisterSchemeClasses();
  sch::TSchemeWrapper w;
  for (int i = 0; i < count; ++i) {
    sch::TSchemeObject* s = w.AddScheme("due " + std::to_string(i + 1), sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue("/bin/true");
    s->AutoExec = true;
    s->TimerInterval = 10;
    s->SchemeTime->FMode = sch::tmDay;
    s->SchemeTime->Add(std::make_unique<sch::TSchemeTimeItem>());
  }
  fs::create_directories(fs::path(file).parent_path());
  sch::SaveObjectToFile(file, &w, true);
}

// Whether the file holds a finished, successful record for each of count schemes. A file being
// replaced at the moment is read again next time.
bool AllRecorded(const std::string& file, int count, fs::file_time_type& seen) {
  std::error_code ec;
  const fs::file_time_type stamp = fs::last_write_time(file, ec);
  if (ec || stamp == seen) return false;
  seen = stamp;
  std::unique_ptr<sch::TSchemeWrapper> w;
  try {
    w = sch::LoadObjectFromFile(file);
  } catch (const std::exception&) {
    seen = {};
    return false;
  }
  if (!w || w->Count() != count) return false;
  for (int i = 0; i < count; ++i) {
    sch::TSchemeObject* s = w->GetScheme(i);
    plat::MutexLock lock(s->DataLock());
    bool done = false;
    for (int r = 0; r < s->LogCount() && !done; ++r) done = s->GetLog(r)->EndTime != 0 && s->GetLog(r)->ExitCode == 0;
    if (!done) return false;
  }
  return true;
}

struct Launch {
  double shownMs = -1;
  double recordedMs = -1;
  double sigtermMs = -1;
};

// One start on count due schemes. Without endEarly: until every record is saved and the first
// frame is drawn, each timed; with it: SIGTERM once the first run is in the file, timed to the end. The
// program is then ended with SIGKILL, should it still be there.
std::optional<Launch> RunOnce(int count, bool endEarly, std::string& error) {
  bench::ScratchHome home;
  const std::string file = SchemeFileIn(home);
  WriteDueSchemes(file, count);
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(file, ec);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error = "pipe", std::nullopt;
  const auto start = Clock::now();
  const pid_t pid = bench::Spawn({bench::ProgramToLaunch(ORASCHEME_EXE)}, bench::ChildEnvironment(home, ""), fds[1]);
  ::close(fds[1]);
  if (pid < 0) return ::close(fds[0]), error = "fork", std::nullopt;
  auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  Launch out;
  pollfd p{fds[0], POLLIN, 0};
  char line[16] = {};
  fs::file_time_type seen = written;
  bool saved = false;
  while (since(start) < kRecordedTimeoutMs) {
    if (out.shownMs < 0 && ::poll(&p, 1, 0) == 1 && ::read(fds[0], line, sizeof line - 1) > 0) out.shownMs = since(start);
    if (endEarly) {
      saved = fs::last_write_time(file, ec) != written;
      if (saved) break;
    } else {
      if (out.recordedMs < 0 && AllRecorded(file, count, seen)) out.recordedMs = since(start);
      if (out.recordedMs >= 0 && out.shownMs >= 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(endEarly ? 1 : 5));
  }
  ::close(fds[0]);
  if (saved) {
    const auto asked = Clock::now();
    ::kill(pid, SIGTERM);
    if (bench::WaitForEnd(pid, kEndTimeoutMs)) out.sigtermMs = since(asked);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (endEarly && !saved) error = "no run in the file within " + std::to_string(kRecordedTimeoutMs) + " ms";
  else if (endEarly && out.sigtermMs < 0) error = "no end within " + std::to_string(kEndTimeoutMs) + " ms of SIGTERM";
  if (!endEarly && out.recordedMs < 0) error = "not every record saved within " + std::to_string(kRecordedTimeoutMs) + " ms";
  else if (!endEarly && out.shownMs < 0) error = "no first frame within " + std::to_string(kRecordedTimeoutMs) + " ms";
  if (!error.empty()) return std::nullopt;
  return out;
}

void BM_ManyDueSchemes(benchmark::State& state) {
  std::vector<double> one, many, shown, sigterm;
  for (auto _ : state) {
    std::string error;
    const std::optional<Launch> a = RunOnce(1, false, error);
    const std::optional<Launch> b = a ? RunOnce(200, false, error) : std::nullopt;
    const std::optional<Launch> c = b ? RunOnce(200, true, error) : std::nullopt;
    if (!c) return state.SkipWithError(error.c_str());
    state.SetIterationTime(b->recordedMs / 1000.0);
    one.push_back(a->recordedMs), many.push_back(b->recordedMs);
    shown.push_back(b->shownMs), sigterm.push_back(c->sigtermMs);
  }
  state.counters["recorded_ms_1"] = bench::Median(one);
  state.counters["recorded_ms_200"] = bench::Median(many);
  state.counters["recorded_ratio"] = bench::Median(many) / bench::Median(one);
  state.counters["shown_ms_200"] = bench::Median(shown);
  state.counters["sigterm_ms_200"] = bench::Median(sigterm);
}

BENCHMARK(BM_ManyDueSchemes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
