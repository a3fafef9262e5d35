#pragma once
// Everything a child started: the processes whose chain of parents leads to it, read from
// /proc, whatever process group or session they moved to (a grandchild that called setsid left
// the child's group, so a signal to the group misses it). A child started by Process runs
// under a supervisor of its own that is the family's subreaper, so a member whose parent ends is
// adopted by the supervisor and its chain still leads there while the supervisor lives; the
// root is that supervisor.
//
// Members are held by process file descriptors once found, so a signal never reaches a later
// process that got the same number. Used by Process under its own lock; one thread at a time.
#include <sys/types.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace plat {

// Which process is whose parent, as /proc listed them when Read() ran. Reading it costs a look at
// every process on the machine: many families signalled at once (every child ended as the
// program closes) share one reading.
class ProcessTable {
 public:
  static ProcessTable Read();
  // A reading begun after this call, shared with every caller waiting for one at the same time
  // (many families swept as their children end together); any thread. Waits at most a second for
  // another thread's reading, then reads itself.
  static std::shared_ptr<const ProcessTable> Fresh();
  // The pids of every descendant of the roots in the table (the roots not included), each once.
  std::vector<pid_t> DescendantsOf(const std::vector<pid_t>& roots) const;

 private:
  std::unordered_multimap<pid_t, pid_t> children_;  // parent -> child
};

class ProcessFamily {
 public:
  explicit ProcessFamily(pid_t root) : root_(root) {}
  ~ProcessFamily();
  ProcessFamily(const ProcessFamily&) = delete;
  ProcessFamily& operator=(const ProcessFamily&) = delete;

  // Sends sig to every member: the root's descendants found now (in table, read just before, when
  // given; else in a reading of its own), every member found before, and their own descendants
  // (members orphaned since, now under another parent). The root itself is not signalled (its
  // group is the caller's). Returns how many members were signalled.
  int Signal(int sig, const ProcessTable* table = nullptr);

 private:
  bool Known(pid_t pid) const;
  pid_t root_;
  std::vector<pid_t> pids_;
  std::vector<int> pidfds_;
};

}  // namespace plat
