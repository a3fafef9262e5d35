/*
 * Answers where the program and the standard folders are, as POSIX paths, and adds small file
 * helpers. Backslashes in any incoming path become slashes (NativePath). The program's own path
 * comes from ProgramPathOverride when that is set, else from the /proc/self/exe link, and the
 * directory, name and sibling-file answers are all derived from that one path. Folders that have
 * no counterpart here return fixed paths. Failures that must stop the caller go through
 * RaiseFileError, which throws an Exception carrying the system's error number and message.
 */
#include "foundation/files/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/base/Exception.h"
#include "foundation/text/Format.h"
#include "foundation/files/ProgramGlobals.h"
#include "platform/AccountDatabase.h"

namespace olv {
namespace {

// Both separators count, because a path may still be written with backslashes before it passes
// through NativePath.
bool IsSep(char c) { return c == '/' || c == '\\'; }

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Keeps a lone "/" so that the root stays the root; for example "a\b//" becomes "a/b" and "//"
// becomes "/".
std::string WithoutSlash(std::string_view path) {
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// readlink neither adds a terminating NUL nor reports that it truncated, so a result that fills
// the whole buffer may be cut: the buffer is doubled (4096, 8192, ...) and the read repeated.
// Gives an empty string when the link cannot be read.
std::string RunningProgram() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  // RaiseFileError throws, so this guard is what closes a descriptor that is already open when a
  // later step fails.
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string NativePath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string GetProgramPath() {
  const std::string over = ProgramPathOverride();
  return over.empty() ? RunningProgram() : NativePath(over);
}

std::string GetProgramDir() {
  const std::string p = GetProgramPath();
  const std::size_t slash = p.rfind('/');
  // With no slash the program is taken to be in the current folder; "/opt/x/prog" gives "/opt/x/",
  // with the slash kept.
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string GetProgramName() {
  const std::string p = GetProgramPath();
  std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
  // Only a real extension goes: a Linux program usually has none, and cutting four characters
  // blindly would maim its name.
  const std::size_t dot = name.rfind('.');
  // dot > 0 keeps a name that merely begins with a dot whole: ".prog" stays ".prog", while
  // "tool.bin" gives "tool".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string GetProgramFile(std::string_view ext) { return ChangeExtension(GetProgramPath(), ext); }

std::string GetModuleFile() { return GetProgramPath(); }

// Only a dot after the last separator of either kind starts an extension: "a/b.txt" with "ini"
// gives "a/b.ini", but "dir.v1/file" gives "dir.v1/file.ini". A trailing dot is reused: "a/b."
// gives "a/b.ini".
std::string ChangeExtension(std::string_view path, std::string_view ext) {
  std::string p(path);
  std::size_t lastSep = std::string::npos;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (IsSep(p[i])) lastSep = i;
  const std::size_t dot = p.rfind('.');
  if (dot != std::string::npos && (lastSep == std::string::npos || dot > lastSep)) {
    p.erase(dot + 1);
    p += ext;
  } else {
    p += '.';
    p += ext;
  }
  return p;
}

std::string GetTempDir() {
  const char* t = std::getenv("TMPDIR");
  // TMPDIR is used only when it is non-empty and names an existing folder; either way the result
  // ends in "/".
  if (t && *t && DirExists(t)) return WithSlash(NativePath(t));
  return "/tmp/";
}

std::string GetWindowsDir() { return "/"; }
std::string GetSystemDir() { return "/usr/lib/"; }
std::string GetWindowsDisk() { return ""; }
std::string GetProgramFilesDir() { return "/opt/"; }
std::string GetCommonFilesDir() { return "/usr/share/"; }

std::string GetWinUser() {
  passwd entry{};
  std::vector<char> buffer;
  // Uses the effective user id; the result is empty unless the account lookup succeeds and yields
  // a name.
  return plat::FindUser(::geteuid(), entry, buffer) && entry.pw_name ? std::string(entry.pw_name) : std::string();
}

std::string GetComputerNameStr() {
  char buf[256] = {};
  // The zeroed buffer and the size one short of it keep a terminating NUL even if gethostname
  // truncates the name without writing one.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string GetAppUser() { return AppUserName(); }

// Separators in the prefix become "_" so that the file is created directly in the temporary
// folder. mkstemp replaces "XXXXXX" and creates the file itself; its descriptor is closed, but the
// empty file stays on disk under the returned name.
std::string MakeTempFile(std::string_view prefix) {
  std::string pre(prefix);
  for (char& c : pre)
    if (IsSep(c)) c = '_';
  std::string name = GetTempDir() + pre + "XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) RaiseFileError("Cannot create a temporary file " + name);
  ::close(fd);
  return name;
}

bool DirExists(std::string_view path) {
  if (path.empty()) return false;
  struct stat st{};
  return ::stat(WithoutSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirs(std::string_view path) {
  const std::string p = WithoutSlash(path);
  if (p.empty()) return false;
  std::error_code ec;
  // Errors of create_directories are ignored: success is judged only by whether the folder exists
  // afterwards, so a folder that already exists gives true.
  std::filesystem::create_directories(p, ec);
  return DirExists(p);
}

// Returns the number of bytes copied. The destination is created or emptied, with mode 0666 before
// the umask applies. Reads and writes interrupted by EINTR are retried, and a short write is
// continued from where it stopped.
std::int64_t CopyFileData(std::string_view source, std::string_view dest) {
  const std::string src = NativePath(source), dst = NativePath(dest);
  Fd in{::open(src.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) RaiseFileError("Cannot open file " + src);
  Fd out{::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (out.fd < 0) RaiseFileError("Cannot create file " + dst);
  std::vector<char> buf(64 * 1024);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError("Cannot read file " + src);
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        RaiseFileError("Cannot write file " + dst);
      }
      done += w;
    }
    total += n;
  }
  return total;
}

// Reads errno at the moment of the call, so it must come right after the failing system call.
void RaiseFileError(std::string_view text) { RaiseFileError(text, errno); }

void RaiseFileError(std::string_view text, int error) {
  char buf[256];
  // The GNU strerror_r may return its own static text instead of filling buf, which is why its
  // result is used rather than buf.
  const char* msg = ::strerror_r(error, buf, sizeof buf);  // GNU form: returns the message
  throw Exception(std::string(text) + Format("\r\n[%d]%s", {error, msg}));
}

}  // namespace olv
