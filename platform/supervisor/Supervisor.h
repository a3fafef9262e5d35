#pragma once
// The supervisor of one child process (Process.h). It leads the child's process group, is the
// subreaper of everything the child starts, and starts the program as its own child; the
// program learns that child's pid and, should the start fail, the error number, through the
// error pipe, which otherwise closes at the child's exec. When the child ends, the supervisor
// ends with its status; when the program that started it dies, it ends the child and every
// descendant first. Calls only what is safe in the forked copy of a threaded program.
#include <sys/types.h>

namespace plat {

struct SupervisorStart {
  pid_t parent;             // the program: the supervisor's parent, watched through its death signal
  int errorFd;              // the error pipe's writing end, above the standard three
  char* const* candidates;  // the paths to try to execute, in order; null-terminated
  char* const* argv;        // the child's arguments; null-terminated
  char* const* envp;        // the child's environment; null-terminated
  const char* workingDir;   // the child's current folder; null: the supervisor's
  bool showOutput;          // false: the child's stdout and stderr go to /dev/null
};

[[noreturn]] void BecomeSupervisor(const SupervisorStart& start);

}  // namespace plat
