#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

std::string FileLock::LockFileOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return folder + "." + name + ".lock";
}

namespace {

std::string CannotTake(const std::string& path, const std::string& reason) {
  return "Cannot take the lock file \"" + path + "\": " + reason + ".";
}

// Why the open lock file is not one to take; empty when it is.
std::string Unfit(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != ::geteuid()) return "it belongs to another user (user id " + std::to_string(st.st_uid) + ")";
  return {};
}

}  // namespace

FileLock::Outcome FileLock::Take(const std::string& file) {
  Outcome out;
  const std::string path = LockFileOf(file);
  // Never through a link (the process id would overwrite whatever it names); non-blocking, so
  // that a pipe planted in its place cannot hold the start.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    out.error = CannotTake(path, e == ELOOP ? "it is a symbolic link" : e == EISDIR ? "it is a folder" : std::strerror(e));
    return out;
  }
  if (const std::string unfit = Unfit(fd); !unfit.empty()) {
    ::close(fd);
    out.error = CannotTake(path, unfit);
    return out;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // The holder may end between a refused lock and the question who holds it: asked again, a few
  // times at most.
  for (int attempt = 0;; ++attempt) {
    if (::fcntl(fd, F_SETLK, &whole) == 0) break;
    if (errno != EACCES && errno != EAGAIN) {
      out.error = CannotTake(path, std::strerror(errno));
      ::close(fd);
      return out;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
      out.holder = probe.l_pid;
      ::close(fd);
      return out;
    }
    if (attempt == 100) {
      out.error = CannotTake(path, "its holder keeps changing");
      ::close(fd);
      return out;
    }
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) [[maybe_unused]] auto n = ::pwrite(fd, pid.data(), pid.size(), 0);
  out.lock.reset(new FileLock(fd, file));
  return out;
}

pid_t FileLock::HolderOf(const std::string& file) {
  // Read-only: opening for reading takes nothing, and a read lock probe finds a writer's lock.
  const int fd = ::open(LockFileOf(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const pid_t holder = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
  ::close(fd);
  return holder;
}

FileLock::~FileLock() { ::close(fd_); }

}  // namespace plat
