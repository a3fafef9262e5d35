/*
 * Implements TPosixSocket as a blocking TCP client over POSIX calls. Connect resolves the host and
 * tries each address with a non-blocking connect, bounded by a poll that also watches an eventfd,
 * then puts the connected descriptor back into blocking mode. fdLock_ guards fd_, wakeFd_ and
 * cancelled_. This lets Cancel, Shutdown and TrySend from another thread meet a Connect that is
 * under way, while the owner's Send, Receive and DataWaiting read the descriptor without the lock.
 * Failures become ESocketError carrying the errno and the step that failed.
 */
#include "oracle/net/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "oracle/net/NetErrors.h"

namespace ora {
namespace {

using Clock = std::chrono::steady_clock;

// Message text of an errno followed by its number in parentheses, used in the connect, send and
// receive failure messages.
std::string ErrnoText(int number) { return std::string(std::strerror(number)) + " (" + std::to_string(number) + ")"; }

// Outcome of WaitFor; Woken wins whenever the wake descriptor fired, even if fd is ready too.
enum class Wait { Ready, TimedOut, Woken };

// Waits for `events` on fd until the deadline, or until wakeFd (when not -1) is readable.
Wait WaitFor(int fd, short events, Clock::time_point deadline, int wakeFd = -1) {
  // A poll that returns 0 or is interrupted by EINTR loops back, so the remaining time is
  // recomputed on each pass rather than restarting the full timeout.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // duration_cast truncates, so a deadline less than one millisecond away counts as already
    // expired.
    if (left <= 0) return Wait::TimedOut;
    // With wakeFd at -1 only the first entry is passed to poll, so the second is never examined.
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, int(left));
    if (r > 0) return wakeFd >= 0 && p[1].revents != 0 ? Wait::Woken : Wait::Ready;
    if (r < 0 && errno != EINTR) return Wait::Ready;  // let the following call report the error
  }
}

// Connects one address within the timeout, or until wakeFd is readable (ECANCELED); the connected
// descriptor, or -1 with errno set.
int ConnectOne(const addrinfo& a, int timeoutMs, int wakeFd) {
  // Non-blocking, so connect returns at once with EINPROGRESS and the wait can be bounded and
  // woken; SOCK_CLOEXEC keeps the descriptor out of exec'd children.
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    // EINTR is treated like EINPROGRESS: the attempt goes on in the kernel, and SO_ERROR gives its
    // result once the socket is writable.
    if (error == EINPROGRESS || error == EINTR) {
      const Wait waited = WaitFor(fd, POLLOUT, Clock::now() + std::chrono::milliseconds(timeoutMs), wakeFd);
      if (waited == Wait::TimedOut) {
        error = ETIMEDOUT;
      } else if (waited == Wait::Woken) {
        error = ECANCELED;
      } else {
        socklen_t len = sizeof error;
        // Writability alone is not success: SO_ERROR holds the connect's outcome, and it is 0 only
        // when the connection succeeded.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
      }
    }
  }
  if (error == 0) {
    // Send and Receive rely on blocking calls, so O_NONBLOCK is cleared; if that fails, the
    // connection is discarded like a connect error.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    // errno is set again after close so the caller's lastError is this attempt's error.
    errno = error;
    return -1;
  }
  const int on = 1;
  // Requests are small and answered one by one: waiting to coalesce them only adds latency.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  return fd;
}

}  // namespace

// The wake descriptor outlives every Close and is released only here.
TPosixSocket::~TPosixSocket() {
  Close();
  if (OwnWakeFd() >= 0) ::close(OwnWakeFd());
}

void TPosixSocket::Connect(const std::string& host, int port) {
  // Closes any earlier connection; cancelled_ and the wake descriptor survive this.
  Close();
  {
    plat::MutexLock hold(fdLock_);
    if (cancelled_) throw ESocketError(ESocketError::Step::Connect, ECANCELED, "Connect cancelled");
    if (wakeFd_ < 0) {
      // Made once and kept for the socket's life; Cancel raises its counter and nothing here reads
      // it back, so it stays readable and any later wait on it ends at once.
      wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wakeFd_ < 0) {
        const int error = errno;
        throw ESocketError(ESocketError::Step::Connect, error,
                           "Cannot make the socket's wake descriptor: " + ErrnoText(error));
      }
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  // An empty host counts as not found without calling getaddrinfo; lookup errors carry errno 0
  // because gai codes are not errno values.
  const int rc = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    throw ESocketError(ESocketError::Step::Lookup, 0,
                       "Host \"" + host + "\" not found: " + ::gai_strerror(rc));
  }
  // Stays ECONNREFUSED only if the list is empty; each failed address overwrites it, so the error
  // reported is the last address's.
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = list; a && lastError != ECANCELED; a = a->ai_next) {
    // A timeout of 0 or less falls back to the default, e.g. SetConnectTimeout(0) gives 20000 ms
    // per address.
    const int fd = ConnectOne(*a, connectTimeoutMs_ > 0 ? connectTimeoutMs_ : kDefaultConnectTimeoutMs, OwnWakeFd());
    if (fd >= 0) {
      plat::MutexLock hold(fdLock_);
      // A cancel that came while the connection was made finds it here, or shuts it down itself.
      if (cancelled_) {
        ::close(fd);
        lastError = ECANCELED;
        break;
      }
      // Set under fdLock_, so Cancel either finds cancelled_ checked above or sees fd_ and shuts
      // it down.
      fd_ = fd;
      break;
    }
    lastError = errno;
  }
  ::freeaddrinfo(list);
  if (lastError == ECANCELED) throw ESocketError(ESocketError::Step::Connect, ECANCELED, "Connect cancelled");
  if (OwnFd() < 0) {
    throw ESocketError(ESocketError::Step::Connect, lastError,
                       "Cannot connect to " + host + ":" + service + ": " + ErrnoText(lastError));
  }
}

bool TPosixSocket::Connected() const {
  plat::MutexLock hold(fdLock_);
  return fd_ >= 0;
}

void TPosixSocket::Close() {
  plat::MutexLock hold(fdLock_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// MSG_DONTWAIT returns at once with a partial count, or -1 when the send buffer is full; holding
// fdLock_ keeps Close on the owner's thread from closing the descriptor mid-send.
int TPosixSocket::TrySend(const void* buffer, int count) {
  plat::MutexLock hold(fdLock_);
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::send(fd_, buffer, std::size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return int(n);
    if (errno != EINTR) return -1;
  }
}

// Shuts the stream down without closing it, so fd_ stays valid for a thread blocked on it; its
// receives then return 0 and its sends fail.
void TPosixSocket::Shutdown() {
  plat::MutexLock hold(fdLock_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TPosixSocket::Cancel() {
  plat::MutexLock hold(fdLock_);
  // Set before signalling, so a Connect that checks cancelled_ under fdLock_ afterwards either
  // throws or closes its fresh connection.
  cancelled_ = true;
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);  // a full counter is readable already
  }
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Peeks one byte without consuming it; recv returning 0 means the peer closed, which counts as no
// data.
bool TPosixSocket::DataWaiting() {
  const int fd = OwnFd();
  if (fd < 0) return false;
  char byte;
  for (;;) {
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;  // nothing there (EAGAIN), or an error the next call reports
  }
}

int TPosixSocket::Send(const void* buffer, int count) {
  const int fd = OwnFd();
  // With no connection nothing is sent and 0 is returned, which callers comparing with count see
  // as a short transfer.
  if (fd < 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  int sent = 0;
  // A blocking send may still send only part, e.g. when a signal arrives after some bytes, so the
  // rest is sent in further passes.
  while (sent < count) {
    // MSG_NOSIGNAL: a peer that went away is an error here, not a SIGPIPE for the whole program.
    const ssize_t n = ::send(fd, p + sent, std::size_t(count - sent), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw ESocketError(ESocketError::Step::Stream, error, "Send failed: " + ErrnoText(error));
    }
    sent += int(n);
  }
  return sent;
}

int TPosixSocket::Receive(void* buffer, int count) {
  const int fd = OwnFd();
  if (fd < 0) return -1;
  // The timeout is checked only before the single recv; readiness, or a poll error, passes on to
  // recv, which reports it.
  if (receiveTimeoutMs_ > 0 &&
      WaitFor(fd, POLLIN, Clock::now() + std::chrono::milliseconds(receiveTimeoutMs_)) == Wait::TimedOut) {
    throw ESocketError(ESocketError::Step::Stream, ETIMEDOUT, "Receive failed: " + ErrnoText(ETIMEDOUT));
  }
  for (;;) {
    // One recv, so fewer than count bytes may come back; 0 means the peer closed or the stream was
    // shut down.
    const ssize_t n = ::recv(fd, buffer, std::size_t(count), 0);
    if (n >= 0) return int(n);
    if (errno == EINTR) continue;
    const int error = errno;
    throw ESocketError(ESocketError::Step::Stream, error, "Receive failed: " + ErrnoText(error));
  }
}

}  // namespace ora
