#pragma once
// The user's base folders for the program's own files. May be called from any thread.
#include <string>

namespace plat {

// An XDG base folder: the variable when it holds an absolute path, else $HOME/<underHome>
// ("/tmp/<underHome>" without a home). No trailing "/".
std::string XdgBase(const char* variable, const char* underHome);

}  // namespace plat
