#pragma once
// The supervisor of one child process (Process.h), a program of its own (orascheme-supervisor,
// installed beside orascheme). It is the subreaper of everything the child starts, and starts the
// program as its own child; the program learns that child's pid and, should the start fail, the
// error number, through the error pipe, which otherwise closes at the child's exec. When the
// child ends, the supervisor ends with its status; when the program that started it dies, it
// ends the child and every descendant first.
//
// Process.cpp starts it with posix_spawn: every signal blocked, every disposition the default,
// leading a process group of its own (made before its exec, so that the group exists as soon as
// the program knows the pid), the error pipe's writing end inherited. Its command line, each an
// argument of its own:
//   <program's pid> <error pipe's descriptor> <"show" or "hide": the child's output>
//   <the child's working folder, empty for the supervisor's own>
//   <N> <N paths to try to execute, in order>
//   <M> <the child's M arguments, argv[0] first>
//   <the child's environment entries, to the end>
#include <sys/types.h>

namespace plat {

inline constexpr const char kSupervisorName[] = "orascheme-supervisor";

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
