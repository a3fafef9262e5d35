#pragma once
// The user's base folders for the program's own files. Never a shared stand-in such as /tmp: a
// program started the way a service or "env -i" starts it has no HOME, and a folder that every
// user may make first is where another user would plant the files it loads. May be called from
// any thread.
#include <string>

namespace plat {

// The user's home folder: $HOME when it holds an absolute path, else the home folder of the
// effective user's account in the password database. Raises FileError (AtomicFile.h), saying
// so, when there is neither.
std::string HomeFolder();

// An XDG base folder: the variable when it holds an absolute path, else HomeFolder()/<underHome>
// (raising as it does). No trailing "/".
std::string XdgBase(const char* variable, const char* underHome);

}  // namespace plat
