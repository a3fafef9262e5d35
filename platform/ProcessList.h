#pragma once
// Every process on the machine with its parent, read from /proc. System calls and plain loops
// only (no allocation, no lock), so that a process that may not allocate can walk it too: the
// supervisor of a child sweeping its family as it goes.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace plat {

// The parent of the process named name from /proc/<name>/stat (the field after the state, past
// the last ')' of the command name); -1 when it cannot be read.
inline pid_t ParentOf(int procFd, const char* name) {
  char path[64];
  std::size_t len = 0;
  for (const char* p = name; *p && len < sizeof path - 6; ++p) path[len++] = *p;
  for (const char* p = "/stat"; *p; ++p) path[len++] = *p;
  path[len] = '\0';
  const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return -1;
  buf[n] = '\0';
  const char* close = nullptr;
  for (const char* p = buf; *p; ++p)
    if (*p == ')') close = p;
  if (!close || close[1] != ' ' || close[2] == '\0' || close[3] != ' ') return -1;
  long ppid = 0;
  const char* p = close + 4;
  for (; *p >= '0' && *p <= '9'; ++p) ppid = ppid * 10 + (*p - '0');
  return p == close + 4 ? -1 : static_cast<pid_t>(ppid);
}

// Calls visit(pid, parent) for every process listed in /proc.
template <class Visit>
void ForEachProcess(Visit visit) {
  struct LinuxDirent64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd < 0) return;
  alignas(8) char buf[8192];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, procFd, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buf + off);
      off += entry->reclen;
      long pid = 0;
      const char* p = entry->name;
      for (; *p >= '0' && *p <= '9'; ++p) pid = pid * 10 + (*p - '0');
      if (p == entry->name || *p != '\0' || pid <= 0) continue;
      const pid_t parent = ParentOf(procFd, entry->name);
      if (parent > 0) visit(static_cast<pid_t>(pid), parent);
    }
  }
  ::close(procFd);
}

}  // namespace plat
