#pragma once
// The CPU time the calling thread has used so far, in seconds: shows a wait that spins.
#include <time.h>

namespace testsupport {

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace testsupport
