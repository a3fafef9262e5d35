#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close the program, handled on its main thread: the
// signal handler only writes the signal's number into a pipe (all it may safely do), a watcher
// thread reads it and hands it to `deliver`, which passes the close on to the main thread, where
// the program closes as its window's close does (children ended with 101, records saved). A
// second signal while the first is handled is delivered again; the close decides what a repeat
// means.
//
// deliver must reach the main thread for as long as its loop runs, also once the schemes have
// shut down: a MainThread drops what is posted after its beginShutdown(), so the program hands
// the close to its event loop's own queue instead.
//
// IgnoreFileSizeSignal: SIGXFSZ ignored, so that a write past the file-size limit fails with an
// error (EFBIG) that the saves report, instead of killing the program. Children get the default
// back (Process resets every disposition).
//
// One TerminationSignals at a time in a process: construct it on the main thread; its destruction
// puts the previous dispositions back and joins the watcher. What deliver reaches must outlive it.
#include <functional>
#include <thread>

namespace plat {

void IgnoreFileSizeSignal();

class TerminationSignals {
 public:
  // deliver(signal number) is called on the watcher thread. Raises std::system_error when the
  // pipe cannot be made, std::logic_error when another TerminationSignals is alive.
  explicit TerminationSignals(std::function<void(int signal)> deliver);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signals handled.
  static constexpr int kSignals[] = {15 /*SIGTERM*/, 2 /*SIGINT*/, 1 /*SIGHUP*/};

 private:
  void Watch();
  std::function<void(int)> deliver_;
  int readFd_ = -1;
  std::thread watcher_;
};

}  // namespace plat
