/*
 * Finds the Oracle client library, loads it, binds it into the entry-point table, and turns the
 * library's status codes into messages and exceptions. DetectOCI picks a library path and an
 * Oracle home from the explicit setting, the environment, the settings store or the known homes,
 * and decides the call styles when the file name carries a version. LoadOCI opens the library,
 * checks its core entries, settles the version and binds each wanted entry through a traced
 * wrapper that records, per thread, the last call that failed. OCIInit loads on demand and creates
 * the environment and error handles, OCIFinish frees those handles, and FreeOCI unloads the
 * library and resets the table. Every write of the shared state holds one set-up lock, while the
 * readers (GetOraError, Check, GetOCIProc, OciClient) read it without the lock.
 */
#include "oracle/client/OraCall.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <vector>

#include "dataaccess/DAErrors.h"
#include "oracle/OraConsts.h"
#include "oracle/OraError.h"
#include "platform/Registry.h"
#include "platform/ThreadAnnotations.h"

namespace ora {

// ---- the table, every entry starting at its stub ----
namespace detail {
// Each entry gets a stub named <name>_NotLinked that calls OCINotLinked, which raises, so calling
// an entry that was never bound raises instead of jumping to a null address.
#define ORA_OCI_DEFINE_STUB(group, ret, name, params) \
  ret name##_NotLinked params { OCINotLinked(); }
ORA_OCI_ENTRIES(ORA_OCI_DEFINE_STUB)
#undef ORA_OCI_DEFINE_STUB
}  // namespace detail

// Every entry of the table starts at its stub. In this file only BindTable and ResetTable change
// entries, and both run under the set-up lock.
#define ORA_OCI_DEFINE_ENTRY(group, ret, name, params) name##_t name = &detail::name##_NotLinked;
ORA_OCI_ENTRIES(ORA_OCI_DEFINE_ENTRY)
#undef ORA_OCI_DEFINE_ENTRY

namespace {

namespace fs = std::filesystem;

// The set-up lock: every write of the client's state and of the table holds it.
plat::Mutex& InitLock() {
  // A function-local static is built on its first use, so it does not depend on the order in which
  // other files initialise their statics.
  static plat::Mutex lock;
  return lock;
}

TOciClientState& State() {
  static TOciClientState state;
  return state;
}

// The state to write: only under the set-up lock. Reads need no lock (OraCall.h says why).
TOciClientState& Writable() REQUIRES(InitLock()) { return State(); }

// These keys are read in the local-machine part of the settings store. ReadHomes reads each home's
// PATH and NAME from the subkeys ID0, ID1 and so on under ALL_HOMES.
constexpr const char* kOracleKey = "SOFTWARE\\ORACLE";
constexpr const char* kAllHomesKey = "SOFTWARE\\ORACLE\\ALL_HOMES";
constexpr const char* kLibName = "libclntsh.so";

// The library's own word on its version (clients from 10.2 on export it).
using OCIClientVersionFn = void (*)(sword*, sword*, sword*, sword*, sword*);

// Strips every byte up to and including the blank at both ends, so control characters go as well.
// For example, " /opt/client\n" becomes "/opt/client".
std::string Trim(std::string s) {
  auto blank = [](unsigned char c) { return c <= ' '; };
  while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && blank(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// Used only to compare home names without regard to ASCII case.
std::string ToUpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A string value of the settings store, without a terminating zero; nothing when absent.
std::optional<std::string> ReadString(plat::Registry& reg, const std::string& key, const char* name) {
  auto value = reg.GetValue(plat::Registry::kLocalMachine, key, name);
  if (!value) return std::nullopt;
  std::string text = value->data;
  // The stored data can carry its own terminating zero: "abc\0" is returned as "abc".
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

// Where DetectOCI looked before it left the library's bare name to the loader; empty otherwise.
std::string fallbackSearch GUARDED_BY(InitLock());

// Keeps the path it tried for the message, then clears OCIDLL so that the next DetectOCI searches
// again instead of reusing that path.
[[noreturn]] void RaiseCannotFindOCI() REQUIRES(InitLock()) {
  std::string kept = Writable().OCIDLL;
  Writable().OCIDLL.clear();
  RaiseError("Cannot find OCI DLL: " + kept);
}

// The error_code form makes a missing or unreadable path give false instead of throwing.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows links
}

// The version suffix of a file name "libclntsh.so.N[.M...]", or empty.
std::string VersionSuffix(const std::string& fileName) {
  // Worked cases: "libclntsh.so.19.1" gives "19.1". "libclntsh.so" gives empty, because the dotted
  // prefix does not match. "libclntsh.so.19." and "libclntsh.so.1a" also give empty.
  const std::string prefix = std::string(kLibName) + ".";
  if (fileName.compare(0, prefix.size(), prefix) != 0) return {};
  std::string suffix = fileName.substr(prefix.size());
  if (suffix.empty() || suffix.front() == '.' || suffix.back() == '.') return {};
  for (char c : suffix)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return {};
  return suffix;
}

// Inside a home: lib/libclntsh.so, then libclntsh.so in the home, else the highest versioned
// libclntsh.so.N.M of either folder (the lib folder winning a tie).
std::string FindLibraryInHome(const std::string& home) {
  const fs::path dirs[] = {fs::path(home) / "lib", fs::path(home)};
  for (const auto& dir : dirs)
    if (IsFile(dir / kLibName)) return (dir / kLibName).string();
  // Only used when neither folder has the unversioned name. The comparison is strict, so on a tie
  // the file seen first is kept, and the lib folder is scanned first. An error while listing a
  // folder ends the scan of that folder only.
  std::string best, bestVersion;
  for (const auto& dir : dirs) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::string version = VersionSuffix(name);
      if (version.empty() || !IsFile(it->path())) continue;
      if (best.empty() || CompareVersions(version, bestVersion) > 0) {
        best = it->path().string();
        bestVersion = version;
      }
    }
  }
  return best;
}

// Every slot is reset first. The home with key IDi goes into slot i, so a missing ID leaves an
// empty slot, and the count is the number of keys found. DEFAULT_HOME is consulted only when there
// is more than one home. It is matched against NAME with ASCII case ignored, and if nothing
// matches, DefaultOracleHome stays -1.
void ReadHomes(plat::Registry& reg) REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  st.OracleHomeCount = 0;
  st.DefaultOracleHome = -1;
  for (auto& slot : st.OracleHomes) slot = {};
  for (int i = 0; i < kOracleHomeSlots; ++i) {
    std::string key = std::string(kAllHomesKey) + "\\ID" + std::to_string(i);
    if (!reg.KeyExists(plat::Registry::kLocalMachine, key)) continue;
    if (auto path = ReadString(reg, key, "PATH")) st.OracleHomes[i].Path = *path;
    if (auto name = ReadString(reg, key, "NAME")) st.OracleHomes[i].Name = *name;
    ++st.OracleHomeCount;
  }
  if (st.OracleHomeCount > 1) {
    if (auto def = ReadString(reg, kAllHomesKey, "DEFAULT_HOME")) {
      for (int j = 0; j < kOracleHomeSlots; ++j) {
        if (!st.OracleHomes[j].Name.empty() && ToUpperAscii(st.OracleHomes[j].Name) == ToUpperAscii(*def)) {
          st.DefaultOracleHome = j;
          break;
        }
      }
    }
  }
}

// The folder of a library path, without a final "/lib".
std::string HomeOfLibrary(const std::string& lib) {
  // For example, "/opt/client/lib/libclntsh.so" gives "/opt/client", "/opt/client/libclntsh.so"
  // also gives "/opt/client", and a bare name gives empty.
  auto slash = lib.rfind('/');
  if (slash == std::string::npos) return {};
  std::string home = lib.substr(0, slash);
  if (home.size() >= 4 && home.compare(home.size() - 4, 4, "/lib") == 0) home.resize(home.size() - 4);
  return home;
}

// The first digits of a dotted version part, as a number (0 when there are none).
long PartValue(const std::string& text, std::size_t& pos) {
  // Reads the digits at pos, skips whatever is left of the part, and moves past the dot. Growth
  // stops at nine digits, so a long run of digits cannot overflow. For example, "12c.2" read from
  // 0 returns 12 and leaves pos at 4.
  long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value < 100000000) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  while (pos < text.size() && text[pos] != '.') ++pos;
  if (pos < text.size()) ++pos;
  return value;
}

// A client library offers every core call of one of its interfaces; any other library loaded by
// mistake (a file under a client's name, a wrong path in the environment) misses some. The first
// core call of the handle interface it misses, or nothing for a client library.
const char* MissingCoreEntry(void* handle) {
  // The result is the first handle-interface name that is missing. A library that has every
  // old-interface name is still accepted as an old-only client. If both sets have gaps, the
  // missing handle-interface name is the one reported.
  static const char* const handleCore[] = {"OCIHandleAlloc", "OCIErrorGet",    "OCIServerAttach",
                                           "OCISessionBegin", "OCIStmtPrepare", "OCIStmtExecute"};
  static const char* const oldCore[] = {"olog", "oopen", "oparse", "oexec"};
  auto firstMissing = [handle](const auto& names) -> const char* {
    for (const char* name : names)
      if (!::dlsym(handle, name)) return name;
    return nullptr;
  };
  const char* missing = firstMissing(handleCore);
  if (missing && !firstMissing(oldCore)) return nullptr;  // a client of the old interface only
  return missing;
}

// The entry the calling thread last saw fail: a failure whose error record has no text still
// names its call. Cleared by every call that succeeds (or gives no status), so that a failure
// reported by something else (the network client re-points entries) is never pinned on it.
thread_local const char* tFailedCall = nullptr;

// There is one instantiation per entry. It holds the library's address in real and forwards each
// call to it. An entry that returns sword records its own name on any status other than success or
// success-with-info, and clears the record otherwise. Every other entry clears the record.
template <const char* Name, typename F>
struct TTracedEntry;
template <const char* Name, typename R, typename... A>
struct TTracedEntry<Name, R (*)(A...)> {
  static inline R (*real)(A...) = nullptr;
  static R Call(A... args) {
    if constexpr (std::is_same_v<R, sword>) {
      const sword status = real(args...);
      tFailedCall = status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO ? nullptr : Name;
      return status;
    } else {
      tFailedCall = nullptr;
      return real(args...);
    }
  }
};

// Gives each entry its own named character array, so that its address can be a template argument
// and the name text lasts as long as the program.
#define ORA_OCI_ENTRY_NAME(group, ret, name, params) constexpr char name##_Name[] = #name;
ORA_OCI_ENTRIES(ORA_OCI_ENTRY_NAME)
#undef ORA_OCI_ENTRY_NAME

void BindTable() REQUIRES(InitLock()) {
  const TOciClientState& st = Writable();
  const bool oci7 = st.PossibleOCICallStyles & csOCI7;
  const bool oci8 = st.PossibleOCICallStyles & csOCI8;
  // The object group is wanted only when the OCI8 style is possible and object mode is on.
  const bool obj = oci8 && st.OCIObjectMode;
  const bool oci81 = st.PossibleOCICallStyles & csOCI81;
  const bool oci9 = st.PossibleOCICallStyles & csOCI9;
  auto wanted = [&](TOCIGroup g) {
    switch (g) {
      case TOCIGroup::OCI7: return oci7;
      case TOCIGroup::OCI8: return oci8;
      case TOCIGroup::OBJ: return obj;
      case TOCIGroup::OCI81: return oci81;
      case TOCIGroup::OCI9: return oci9;
    }
    return false;
  };
// An entry whose group is wanted is looked up in the library. When found, it points at its traced
// wrapper; otherwise it stays on its stub, so real is never called while it is null. The lookup
// reads OCILibrary, so that field must be set before this runs.
#define ORA_OCI_BIND(group, ret, name, params)                                       \
  {                                                                                  \
    using Traced = TTracedEntry<name##_Name, name##_t>;                              \
    void* proc = wanted(TOCIGroup::group) ? GetOCIProc(#name) : nullptr;             \
    Traced::real = reinterpret_cast<name##_t>(proc);                                 \
    name = proc ? &Traced::Call : &detail::name##_NotLinked;                         \
  }
  ORA_OCI_ENTRIES(ORA_OCI_BIND)
#undef ORA_OCI_BIND
}

// Returns every entry to its stub. Wrapper addresses that are left behind are no longer reached.
void ResetTable() REQUIRES(InitLock()) {
#define ORA_OCI_RESET(group, ret, name, params) name = &detail::name##_NotLinked;
  ORA_OCI_ENTRIES(ORA_OCI_RESET)
#undef ORA_OCI_RESET
}

}  // namespace

void RaiseError(const std::string& message) { throw da::Exception(message); }

void OCINotLinked() { RaiseError(SOCINotLinked); }

const TOciClientState& OciClient() { return State(); }

// DetectOCI searches only when OCIDLL is empty, so this path replaces the search at the next load.
// FreeOCI clears it, so after a free it has to be set again.
void SetOCIDLL(const std::string& path) {
  plat::MutexLock guard(InitLock());
  Writable().OCIDLL = path;
}

// Either ohDefault or ohHome0 plus a slot index. DetectOCI reads it only when no library path is
// known.
void SetOracleHome(TOracleHome home) {
  plat::MutexLock guard(InitLock());
  Writable().OracleHome = home;
}

// Returns null before a library is loaded and for names the library lacks.
void* GetOCIProc(const char* name) {
  void* library = OciClient().OCILibrary;
  if (!library) return nullptr;
  return ::dlsym(library, name);
}

// Compares part by part as numbers, counting a missing part as 0, and returns -1, 0 or 1. "8.1.7"
// and "8.1.7.0.0" are equal, and "10.2" is greater than "9.2".
int CompareVersions(const std::string& a, const std::string& b) {
  std::size_t pa = 0, pb = 0;
  while (pa < a.size() || pb < b.size()) {
    long va = pa < a.size() ? PartValue(a, pa) : 0;
    long vb = pb < b.size() ? PartValue(b, pb) : 0;
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

// When the name has no version, links are resolved and the target's name is tried. For example, a
// link libclntsh.so that points to libclntsh.so.19.1 gives "19.1". A path that cannot be resolved
// gives empty.
std::string GetFileVersionText(const std::string& fileName) {
  std::string version = VersionSuffix(fs::path(fileName).filename().string());
  if (!version.empty()) return version;
  std::error_code ec;
  fs::path real = fs::canonical(fs::path(fileName), ec);
  return ec ? std::string() : VersionSuffix(real.filename().string());
}

namespace {

// "7.3…" allows OCI7 only, with version 1 and style OCI73. "8.0…" allows OCI7 and OCI8 with
// version 2, "8.1…" adds OCI81 with version 3, and 9 or above allows all four with version 4.
// Anything else raises, including other 7.x versions and texts that do not start with a digit, and
// it leaves no style bits set. A call style already chosen is kept.
void DecideCallStylesLocked(const std::string& version) REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  std::size_t pos = 0;
  long major = PartValue(version, pos);
  long minor = PartValue(version, pos);
  if (version.empty() || version[0] < '0' || version[0] > '9') major = -1;
  st.PossibleOCICallStyles = 0;
  if (major == 7 && minor == 3) {
    st.PossibleOCICallStyles = csOCI7;
    st.OCIVersion = 1;
    st.OCICallStyle = OCI73;
    return;
  }
  if (major == 8) {
    st.PossibleOCICallStyles = csOCI7 | csOCI8;
    st.OCIVersion = 2;
    if (minor >= 1) {
      st.PossibleOCICallStyles |= csOCI81;
      st.OCIVersion = 3;
    }
  } else if (major >= 9) {
    // Every later client offers what a 9 client offers.
    st.PossibleOCICallStyles = csOCI7 | csOCI8 | csOCI81 | csOCI9;
    st.OCIVersion = 4;
  } else {
    RaiseError("OCI version " + version + " is not supported");
  }
  if (st.OCICallStyle == 0) st.OCICallStyle = OCI80;
}

void DetectLocked() REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  plat::Registry& reg = plat::Registry::Default();
  ReadHomes(reg);
  fallbackSearch.clear();

  // DetectLocked looks for the path in this order: the explicit OCIDLL, then the environment
  // variable, then the store's OCIDLL value, which is read only when the ORACLE key exists.
  const bool oracleKey = reg.KeyExists(plat::Registry::kLocalMachine, kOracleKey);
  if (st.OCIDLL.empty()) {
    if (const char* env = std::getenv(kOCIDllEnvVar); env && *env) {
      st.OCIDLL = Trim(env);
    } else if (oracleKey) {
      if (auto value = ReadString(reg, kOracleKey, "OCIDLL")) st.OCIDLL = Trim(*value);
    }
  }

  if (!st.OCIDLL.empty()) {
    st.OracleHomePath = HomeOfLibrary(st.OCIDLL);
  } else {
    const bool explicitHome = st.OracleHome != ohDefault;
    if (explicitHome) {
      // Slot n of the homes read by ReadHomes. An explicit home without a path raises at once,
      // naming "in Home<n>".
      const int n = st.OracleHome - ohHome0;
      st.OracleHomePath = st.OracleHomes[n].Path;
      if (st.OracleHomePath.empty()) {
        st.OCIDLL = "in Home" + std::to_string(n);
        RaiseCannotFindOCI();
      }
    } else {
      st.OracleHomePath.clear();
      // A default home is found only when there are several homes. Otherwise the store's
      // ORACLE_HOME is used, then the first slot that has a path.
      if (st.OracleHomeCount >= 1 && st.DefaultOracleHome != -1)
        st.OracleHomePath = st.OracleHomes[st.DefaultOracleHome].Path;
      if (st.OracleHomePath.empty() && oracleKey) {
        if (auto home = ReadString(reg, kOracleKey, "ORACLE_HOME")) st.OracleHomePath = *home;
      }
      // Without a default, the first home the store knows.
      for (int i = 0; i < kOracleHomeSlots && st.OracleHomePath.empty(); ++i)
        st.OracleHomePath = st.OracleHomes[i].Path;
    }
    while (st.OracleHomePath.size() > 1 && st.OracleHomePath.back() == '/') st.OracleHomePath.pop_back();
    if (!st.OracleHomePath.empty()) st.OCIDLL = FindLibraryInHome(st.OracleHomePath);
    if (st.OCIDLL.empty()) {
      // An explicit home with no library raises. Otherwise the bare default name is left to the
      // loader, and the places searched are recorded for the load failure message.
      if (explicitHome) {
        st.OCIDLL = st.OracleHomePath + "/lib/" + kLibName + "*";
        RaiseCannotFindOCI();
      }
      st.OCIDLL = kDefaultOCIDll;
      // Said when the loader cannot find it either: a user without a client learns where to put one.
      fallbackSearch = std::string("Searched: ") + kOCIDllEnvVar + " and the settings store's OCIDLL (neither set); " +
                       (st.OracleHomePath.empty()
                            ? std::string("no Oracle home (none from ORACLE_HOME, /etc/oratab or the settings store)")
                            : "the Oracle home " + st.OracleHomePath + " (no lib/" + kLibName + "*)") +
                       "; then the system's library path";
    }
  }

  st.OracleLite = false;
  if (oracleKey) {
    // True only when the value starts with upper-case "YES".
    if (auto lite = ReadString(reg, kOracleKey, "OLITE")) st.OracleLite = lite->compare(0, 3, "YES") == 0;
  }

  // A bare name is left to the loader, which alone knows the file: the version waits for it.
  st.OCIClientVersion = st.OCIDLL.find('/') == std::string::npos ? std::string() : GetFileVersionText(st.OCIDLL);
  if (!st.OCIClientVersion.empty()) DecideCallStylesLocked(st.OCIClientVersion);
}

// Only a client with the OCI8 style has handles to free. For any other client, OCIInited is left
// as it is, and FreeLocked clears it. The error handle is freed before its environment.
void FinishLocked() REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  if (st.OCIInited && (st.PossibleOCICallStyles & csOCI8)) {
    if (st.hOCIError) OCIHandleFree(st.hOCIError, OCI_HTYPE_ERROR);
    if (st.hOCIEnv) OCIHandleFree(st.hOCIEnv, OCI_HTYPE_ENV);
    st.hOCIError = nullptr;
    st.hOCIEnv = nullptr;
    st.OCIInited = false;
  }
}

void FreeLocked() REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  if (st.OCIInited) FinishLocked();
  st.OCIInited = false;
  st.OCI7Threaded = false;
  if (st.OCILibrary) {
    // Entries are reset before dlclose, so that no entry points into unmapped code.
    ResetTable();
    ::dlclose(st.OCILibrary);
    st.OCILibrary = nullptr;
  }
  // Runs even when no library is loaded, so entries that another back end had re-pointed go back
  // to their stubs. The detection results are cleared so that the next load detects again.
  // OracleHome and the option flags are kept.
  ResetTable();
  st.OCIDLL.clear();
  st.OCIClientVersion.clear();
  st.OracleHomePath.clear();
  st.OCIVersion = 0;
  st.OCICallStyle = 0;
  st.PossibleOCICallStyles = 0;
}

void OCI7InitLocked(bool threaded) REQUIRES(InitLock()) {
  // Only the threaded form does anything. opinit is called only when the table has it bound.
  if (!threaded) return;
  Writable().OCI7Threaded = true;
  if (ORA_OCI_LINKED(opinit)) opinit(0);
}

void LoadLocked() REQUIRES(InitLock()) {
  TOciClientState& st = Writable();
  // Detection runs again on every load, so the latest SetOCIDLL or SetOracleHome is used.
  DetectLocked();
  ::dlerror();
  // RTLD_NOW resolves all of the library's symbols now, so a broken client fails here and not at
  // its first call. RTLD_LOCAL keeps its symbols out of libraries loaded later.
  void* handle = ::dlopen(st.OCIDLL.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    std::string name = st.OCIDLL;
    st.OCIDLL.clear();
    std::string text = "Cannot load OCI DLL: " + name + "\n" + (reason ? reason : "unknown reason");
    if (!fallbackSearch.empty()) text += "\n" + fallbackSearch;
    RaiseError(text);
  }
  // OCILibrary is not set yet, so closing the handle is all there is to undo.
  if (const char* missing = MissingCoreEntry(handle)) {
    std::string name = st.OCIDLL;
    ::dlclose(handle);
    st.OCIDLL.clear();
    RaiseError(name + " is not an Oracle client library (it has no " + missing + ")");
  }
  // Must be set before BindTable, which looks up entries through GetOCIProc.
  st.OCILibrary = handle;

  std::string version;
  // The library's own report comes first: for example, 19, 3, 0, 0, 0 gives "19.3.0.0.0". A major
  // of 0 means no answer, so the version from the file name is tried next, then the name of the
  // file the loader actually opened.
  if (auto fn = reinterpret_cast<OCIClientVersionFn>(::dlsym(handle, "OCIClientVersion"))) {
    sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
    fn(&major, &minor, &update, &patch, &port);
    if (major > 0) {
      version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(update) + "." +
                std::to_string(patch) + "." + std::to_string(port);
    }
  }
  if (version.empty()) version = st.OCIClientVersion;
  if (version.empty()) {
    // Found by the loader: its own record of the file names the version.
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) version = GetFileVersionText(map->l_name);
  }
  // With no version at all, everything is freed, but the name is kept for the message.
  if (version.empty()) {
    std::string name = st.OCIDLL;
    FreeLocked();
    st.OCIDLL = name;
    RaiseCannotFindOCI();
  }
  // A new version resets the call style so that it is decided again from this version. An
  // unsupported version unloads the library before the error goes on.
  if (version != st.OCIClientVersion) {
    st.OCIClientVersion = version;
    st.OCICallStyle = 0;
    try {
      DecideCallStylesLocked(version);
    } catch (...) {
      FreeLocked();
      throw;
    }
  }
  // Binding comes last, because the choice of groups reads the styles decided above.
  BindTable();
}

}  // namespace

void DecideCallStyles(const std::string& version) {
  // Each public function takes the set-up lock once, so the Locked forms can call one another
  // within a single hold.
  plat::MutexLock guard(InitLock());
  DecideCallStylesLocked(version);
}

void DetectOCI() {
  plat::MutexLock guard(InitLock());
  DetectLocked();
}

void LoadOCI() {
  plat::MutexLock guard(InitLock());
  LoadLocked();
}

void FreeOCI() {
  plat::MutexLock guard(InitLock());
  FreeLocked();
}

// Read without the lock, like every reader of the state.
bool OCILoaded() { return OciClient().OCILibrary != nullptr; }

void OCI7Init(bool threaded) {
  plat::MutexLock guard(InitLock());
  OCI7InitLocked(threaded);
}

bool IsOCI7Threaded() { return OciClient().OCI7Threaded; }

void OCIInit() {
  plat::MutexLock guard(InitLock());
  TOciClientState& st = Writable();
  // Calling it again after success does nothing. A library that is not loaded yet is loaded here.
  if (st.OCIInited) return;
  if (!st.OCILibrary) LoadLocked();
  if (st.PossibleOCICallStyles & csOCI8) {
    ub4 mode = OCI_OBJECT;
    // Each flag is added at most once, so += works like OR. For example, a threaded "8.1.7.0.0"
    // client without mutexing gets OCI_OBJECT, OCI_THREADED and OCI_NO_MUTEX through OCIEnvCreate.
    if (st.OCIThreaded && CompareVersions(st.OCIClientVersion, "8.0.4.0.0") > 0) mode += OCI_THREADED;
    const bool from814 = CompareVersions(st.OCIClientVersion, "8.1.4.0.0") >= 0;
    if (st.OCIShared && from814) mode += OCI_SHARED;
    if (st.OCIEvents && from814) mode += OCI_EVENTS;
    sword status;
    if (st.PossibleOCICallStyles & csOCI81) {
      if (st.OCIThreaded && !st.OCIMutexed) mode += OCI_NO_MUTEX;
      status = OCIEnvCreate(&st.hOCIEnv, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    } else {
      // An 8.0 client uses the two-step set-up. The environment goes without a mutex only for a
      // threaded, unmutexed client up to 8.1.4.
      ub4 envMode = st.OCIThreaded && !st.OCIMutexed && CompareVersions(st.OCIClientVersion, "8.1.4.0.0") <= 0
                        ? OCI_ENV_NO_MUTEX
                        : OCI_DEFAULT;
      status = OCIInitialize(mode, nullptr, nullptr, nullptr, nullptr);
      if (status == OCI_SUCCESS) status = OCIEnvInit(&st.hOCIEnv, envMode, 0, nullptr);
    }
    if (status == OCI_SUCCESS)
      status = OCIHandleAlloc(st.hOCIEnv, reinterpret_cast<void**>(&st.hOCIError), OCI_HTYPE_ERROR, 0, nullptr);
    // On failure the environment is freed and both handles are nulled, so that a later OCIInit
    // starts again from the beginning.
    if (status != OCI_SUCCESS) {
      if (st.hOCIEnv) OCIHandleFree(st.hOCIEnv, OCI_HTYPE_ENV);
      st.hOCIEnv = nullptr;
      st.hOCIError = nullptr;
      RaiseError("Can't initialize OCI. Error " + std::to_string(status));
    }
    st.OCIInited = true;
  }
  if (st.PossibleOCICallStyles & csOCI7) {
    if (st.OCIThreaded) OCI7InitLocked(true);
    st.OCIInited = true;
  }
}

void OCIFinish() {
  plat::MutexLock guard(InitLock());
  FinishLocked();
}

// Nothing is loaded here. The version and styles come from the caller, and the environment is
// created through the table, which must already lead into a back end, or else the stub raises. On
// failure everything is freed and the status is returned instead of raised.
sword InitEmulatedClient(std::uint8_t ociVersion, std::uint8_t callStyles) {
  plat::MutexLock guard(InitLock());
  TOciClientState& st = Writable();
  st.OCIVersion = ociVersion;
  st.OCICallStyle = OCI80;
  st.PossibleOCICallStyles = callStyles;
  sword status = OCIEnvCreate(&st.hOCIEnv, OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  if (status == OCI_SUCCESS)
    status = OCIHandleAlloc(st.hOCIEnv, reinterpret_cast<void**>(&st.hOCIError), OCI_HTYPE_ERROR, 0, nullptr);
  if (status != OCI_SUCCESS) {
    FreeLocked();
    return status;
  }
  st.OCIInited = true;
  return OCI_SUCCESS;
}

void CheckOCI80() {
  // Requires the exact style OCI80, so an OCI73 client fails this check.
  if (OciClient().OCICallStyle != OCI80) RaiseError(SNeedOCI80);
}

void CheckOCI81() {
  if (!(OciClient().PossibleOCICallStyles & csOCI81)) RaiseError(SNeedOCI81);
}

void CheckOCI90() {
  if (!(OciClient().PossibleOCICallStyles & csOCI9)) RaiseError(SNeedOCI90);
}

// Returns a non-negative code and fills message. A null errhp means the global error handle, and
// the function raises unless the call style is OCI80.
int GetOraError(sword status, std::string& message, OCIError* errhp) {
  CheckOCI80();
  if (!errhp) errhp = OciClient().hOCIError;
  switch (status) {
    case OCI_SUCCESS: return 0;
    case OCI_NEED_DATA: message = "OCI_NEED_DATA"; return OCI_NEED_DATA;
    case OCI_INVALID_HANDLE: message = "OCI_INVALID_HANDLE"; return 2;
    case OCI_SUCCESS_WITH_INFO:
    case OCI_ERROR:
    case OCI_NO_DATA: {
      // OCIErrorGet goes through its own traced wrapper, which overwrites the record of the failed
      // call, so the record has to be read first.
      const char* failedCall = tFailedCall;  // before the error record is asked for
      // One byte more than the library is told, so that a text it leaves unterminated ends here.
      char buffer[513] = {};
      // Starts as the status, so a record that sets no number leaves the status in place. For
      // example, OCI_ERROR returns 1.
      sb4 code = status;
      sword result = OCIErrorGet(errhp, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), 512, OCI_HTYPE_ERROR);
      message.assign(buffer, ::strnlen(buffer, 512));
      // A failed call whose error record is missing or has neither text nor error number: the
      // message says which call failed and how, not a made-up "ORA--1".
      if (status == OCI_ERROR && (result == OCI_NO_DATA || (result == OCI_SUCCESS && message.empty() && code <= 0))) {
        message = std::string(failedCall ? failedCall : "A call of the client library") +
                  " failed with status -1 (OCI_ERROR); the client library gave no error text";
        return 1;
      }
      switch (result) {
        case OCI_ERROR:
          // Takes up to five characters after "ORA-" and uses them only when all of them are
          // digits. "ORA-01017: …" gives 1017, while "ORA-1017: …" stops at the colon and the code
          // is kept.
          if (message.compare(0, 4, "ORA-") == 0) {
            std::string digits = message.substr(4, 5);
            char* end = nullptr;
            long n = std::strtol(digits.c_str(), &end, 10);
            if (!digits.empty() && end == digits.c_str() + digits.size()) code = static_cast<sb4>(n);
          }
          break;
        case OCI_SUCCESS:
          // A record with a number but no text becomes "ORA-<code>".
          if (message.empty()) message = "ORA-" + std::to_string(code);
          break;
        case OCI_SUCCESS_WITH_INFO: message = "OCI_SUCCESS_WITH_INFO"; break;
        case OCI_NO_DATA: message = "OCI_NO_DATA"; break;
        default: break;
      }
      return code < 0 ? -code : code;
    }
    default:
      // Any status not listed above is reported with its own number, and its absolute value is
      // returned.
      message = "Unknown error: ORA-" + std::to_string(status);
      return status < 0 ? -status : status;
  }
}

int GetOraErrorCode(sword status, OCIError* errhp) {
  std::string message;
  return GetOraError(status, message, errhp);
}

// The name of the last entry whose call failed on this thread, or null.
const char* LastFailedCall() { return tFailedCall; }

void Check(sword status, OCIError* errhp) {
  if (status == OCI_SUCCESS) return;
  std::string message;
  int code = GetOraError(status, message, errhp);
  // Success-with-info has its record fetched, and then the error is not raised.
  if (status == OCI_SUCCESS_WITH_INFO) return;
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ') message.pop_back();
  throw EOraError(code, message);
}

}  // namespace ora
