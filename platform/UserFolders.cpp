#include "platform/UserFolders.h"

#include <cstdlib>

namespace plat {

std::string XdgBase(const char* variable, const char* underHome) {
  const char* v = std::getenv(variable);
  std::string dir;
  if (v && v[0] == '/') {
    dir = v;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home && *home ? home : "/tmp") + "/" + underHome;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace plat
