#pragma once
// The outside programs a benchmark compares against. One that is missing is never left out in
// silence: SayMissing writes on stderr what is left out and why, and the benchmark also says it
// in its own output (a row's label, or the row skipped with the reason).
// `bash scripts/deps.sh bench` installs them all.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace bench {

inline constexpr const char* kInstallPeers = "bash scripts/deps.sh bench installs it";

// Whether `program` is an executable file in a folder of PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// "<peer> is not installed: <left out>", on stderr once per peer, with how to install it; the
// same text, without the hint, is returned for the benchmark's own output.
inline std::string SayMissing(const std::string& peer, const std::string& leftOut) {
  static std::set<std::string> said;
  const std::string text = peer + " is not installed: " + leftOut;
  if (said.insert(text).second) std::fprintf(stderr, "*** %s (%s)\n", text.c_str(), kInstallPeers);
  return text;
}

}  // namespace bench
