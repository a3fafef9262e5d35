/*
 * Keeps track of every process descended from one root and signals them all through process file
 * descriptors. ProcessTable holds a parent-to-children snapshot of the system's processes, and
 * Fresh() lets concurrent callers share one reading that began after their call.
 * ProcessFamily::Signal walks a snapshot from the root and from members still alive, opens a
 * descriptor for each newcomer, and then signals every member it holds.
 */
#include "platform/ProcessFamily.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/ProcessList.h"
#include "platform/ThreadAnnotations.h"

namespace plat {

namespace {

int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSignal(int pidfd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

}  // namespace

ProcessTable ProcessTable::Read() {
  ProcessTable table;
  ForEachProcess([&table](pid_t pid, pid_t parent) { table.children_.emplace(parent, pid); });
  return table;
}

namespace {

// The readings that Fresh() shares, numbered as they begin.
struct SharedReadings {
  Mutex mutex;
  std::condition_variable finishedCv;
  std::uint64_t begun GUARDED_BY(mutex) = 0;
  std::uint64_t finished GUARDED_BY(mutex) = 0;  // the number of the latest reading done
  bool reading GUARDED_BY(mutex) = false;
  std::shared_ptr<const ProcessTable> latest GUARDED_BY(mutex);
};

}  // namespace

std::shared_ptr<const ProcessTable> ProcessTable::Fresh() {
  static SharedReadings shared;
  MutexLock lock(shared.mutex);
  // A reading under way began before this call: it is not fresh enough.
  const std::uint64_t wanted = shared.begun + 1;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (shared.finished < wanted) {
    const bool late = std::chrono::steady_clock::now() >= giveUp;
    // After one second a caller reads on its own, even while another reading is under way; it then
    // leaves the reading flag to its owner.
    if (shared.reading && !late) {
      lock.waitUntil(shared.finishedCv, giveUp);
      continue;
    }
    const bool own = !shared.reading;
    if (own) shared.reading = true;
    const std::uint64_t number = ++shared.begun;
    lock.unlock();
    auto table = std::make_shared<const ProcessTable>(Read());
    lock.lock();
    if (own) shared.reading = false;
    // Readings can finish out of order, so only a higher number replaces latest.
    if (number > shared.finished) {
      shared.finished = number;
      shared.latest = table;
    }
    shared.finishedCv.notify_all();
    return table;
  }
  // A reading that began after this call has finished, started by another caller.
  return shared.latest;
}

std::vector<pid_t> ProcessTable::DescendantsOf(const std::vector<pid_t>& roots) const {
  const auto& children = children_;
  std::vector<pid_t> out;
  std::vector<pid_t> pending = roots;
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      const pid_t child = it->second;
      // Roots are never listed, and each child appears only once, so the walk also stops on
      // repeats.
      if (std::find(out.begin(), out.end(), child) != out.end() ||
          std::find(roots.begin(), roots.end(), child) != roots.end())
        continue;
      out.push_back(child);
      pending.push_back(child);
    }
  }
  return out;
}

ProcessFamily::~ProcessFamily() {
  for (int fd : pidfds_) ::close(fd);
}

bool ProcessFamily::Known(pid_t pid) const { return std::find(pids_.begin(), pids_.end(), pid) != pids_.end(); }

int ProcessFamily::Signal(int sig, const ProcessTable* table) {
  // Members still there are roots too: one orphaned since may have children of its own.
  std::vector<pid_t> roots{root_};
  for (std::size_t i = 0; i < pids_.size(); ++i)
    if (PidfdSignal(pidfds_[i], 0) == 0) roots.push_back(pids_[i]);
  for (pid_t pid : table ? table->DescendantsOf(roots) : ProcessTable::Fresh()->DescendantsOf(roots)) {
    if (Known(pid)) continue;
    // The descriptor names this very process, so a later signal cannot reach another process that
    // reuses the pid.
    const int fd = PidfdOpen(pid);
    if (fd < 0) continue;  // ended meanwhile
    pids_.push_back(pid);
    pidfds_.push_back(fd);
  }
  int signalled = 0;
  // Members that have since ended stay in the list; signalling them fails and is not counted.
  for (int fd : pidfds_)
    if (PidfdSignal(fd, sig) == 0) ++signalled;
  return signalled;
}

}  // namespace plat
