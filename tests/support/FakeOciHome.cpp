/*
 * Builds a throwaway client home for tests: a temporary directory, a registry store redirected
 * into it through an environment variable, home entries under ALL_HOMES, and client libraries
 * placed as symlinks to the fake builds. FakeOciTest frees the loaded client, builds a fresh home
 * for the chosen variant, loads the library from it and binds a FakeOciControl to it.
 * OraSessionTest connects a session on top of that. The library is always freed before its home is
 * deleted.
 */
#include "tests/support/FakeOciHome.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "foundation/startup/OlvPub.h"
#include "oracle/client/OraCall.h"
#include "oracle/OraError.h"
#include "platform/Registry.h"

namespace ora::testing {

namespace fs = std::filesystem;

namespace {

// Sub-keys are built by appending backslash-separated names to this path.
constexpr const char* kOracleKey = "SOFTWARE\\ORACLE";

// Every helper writes to the default registry, which the environment variable set in FakeOciHome's
// constructor points into root_.
plat::Registry& Store() { return plat::Registry::Default(); }

// Numbers and dates convert with the settings the program installs at start-up; every test of
// this program runs under them.
class ProgramSettings : public ::testing::Environment {
 public:
  void SetUp() override { olv::InstallDateFormats(); }
};

// Registered during static initialisation, so the settings are installed once before any test
// runs.
const auto* const kProgramSettings = ::testing::AddGlobalTestEnvironment(new ProgramSettings);

}  // namespace

// Exceptions other than EOraError pass through to the caller.
std::string OraErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EOraError& e) {
    return std::to_string(e.ErrorCode()) + " " + e.what();
  }
  return "(no Oracle error)";
}

// Any variant other than Class9 or Class81, WithOldInterface included, maps to the 7-class
// library.
fs::path VariantPath(Variant variant) {
  const char* name = variant == Variant::Class9 ? "libfakeoci9.so"
                     : variant == Variant::Class81 ? "libfakeoci81.so"
                                                   : "libfakeoci7.so";
  return fs::path(FAKEOCI_DIR) / name;
}

FakeOciHome::FakeOciHome() {
  std::string pattern = (fs::temp_directory_path() / "oraXXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable string.
  root_ = ::mkdtemp(pattern.data());
  ::setenv("ORASCHEME_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
  ::unsetenv(kOCIDllEnvVar);
  // An Oracle key of its own keeps the store from seeding homes from this machine.
  Store().CreateKey(plat::Registry::kLocalMachine, kOracleKey);
}

FakeOciHome::~FakeOciHome() {
  ::unsetenv("ORASCHEME_REGISTRY_DIR");
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ec);
}

fs::path FakeOciHome::AddHome(int slot, const std::string& name) {
  fs::path home = root_ / name;
  fs::create_directories(home / "lib");
  // Slot 0, for example, gives SOFTWARE\ORACLE\ALL_HOMES\ID0.
  const std::string key = std::string(kOracleKey) + "\\ALL_HOMES\\ID" + std::to_string(slot);
  Store().CreateKey(plat::Registry::kLocalMachine, key);
  Store().SetValue(plat::Registry::kLocalMachine, key, "PATH", plat::RegValue::Str(home.string()));
  Store().SetValue(plat::Registry::kLocalMachine, key, "NAME", plat::RegValue::Str(name));
  return home;
}

void FakeOciHome::Place(const fs::path& folder, const std::string& fileName, Variant variant) {
  fs::path target = folder / fileName;
  fs::create_directories(target.parent_path());
  fs::create_symlink(VariantPath(variant), target);
}

void FakeOciHome::SetOracleValue(const std::string& name, const std::string& value) {
  Store().SetValue(plat::Registry::kLocalMachine, kOracleKey, name, plat::RegValue::Str(value));
}

void FakeOciHome::SetAllHomesValue(const std::string& name, const std::string& value) {
  const std::string key = std::string(kOracleKey) + "\\ALL_HOMES";
  Store().CreateKey(plat::Registry::kLocalMachine, key);
  Store().SetValue(plat::Registry::kLocalMachine, key, name, plat::RegValue::Str(value));
}

void FakeOciTest::SetUp() { Reload(Variant::Class9); }

void FakeOciTest::AddFileDirectory(const std::string& name,
                                   std::initializer_list<std::pair<std::string, std::string>> files) {
  const fs::path folder = home_->Root() / "files";
  fs::create_directories(folder);
  for (const auto& [file, content] : files) std::ofstream(folder / file) << content;
  fake_.set(("directory_" + name).c_str(), folder.c_str());
}

void FakeOciTest::Reload(Variant variant, const std::string& fileName) {
  FreeOCI();
  SetOracleHome(ohDefault);
  // The old home must go before the new one is built: its destructor unsets the registry variable,
  // and run after the new constructor it would remove the variable the new home just set.
  home_.reset();
  home_ = std::make_unique<FakeOciHome>();
  fs::path home = home_->AddHome(0, "OraHome0");
  // An 8.1-class library tells its version by its file name only.
  const std::string name =
      !fileName.empty() ? fileName : variant == Variant::Class81 ? "libclntsh.so.8.1" : "libclntsh.so.19.1";
  FakeOciHome::Place(home / "lib", name, variant);
  OCIInit();
  fake_ = FakeOciControl::Bind(OciClient().OCILibrary);
  // Clears the fake's state after loading, so each test starts from a clean fake.
  fake_.reset();
}

void FakeOciTest::TearDown() {
  FreeOCI();
  home_.reset();
}

void OraSessionTest::TearDown() {
  // The session is closed while the library is still loaded.
  c_.Disconnect();
  FakeOciTest::TearDown();
}

void OraSessionTest::Connect(std::uint8_t callStyle) {
  if (callStyle == OCI73) Reload(Variant::WithOldInterface);
  c_.SetCallStyle(callStyle);
  c_.SetUsername("scott");
  c_.SetPassword("tiger");
  c_.SetServer("orcl");
  c_.Connect("");
}

std::unique_ptr<TOCICommand> OraSessionTest::Command(const std::string& sql) {
  std::unique_ptr<da::TVtCommand> command = c_.CreateCommand();
  command->SetSQL(sql);
  return std::unique_ptr<TOCICommand>(static_cast<TOCICommand*>(command.release()));
}

std::vector<std::string> CallsOf(const FakeOciControl& fake, std::initializer_list<std::string> prefixes) {
  std::vector<std::string> out;
  for (const std::string& line : fake.Lines()) {
    for (const std::string& p : prefixes) {
      // A prefix counts only when the line ends right after it or continues with a space, so "X"
      // matches "X 1" but not "XY". The break keeps a line from being added twice when several
      // prefixes match it.
      if (line.compare(0, p.size(), p) == 0 && (line.size() == p.size() || line[p.size()] == ' ')) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

}  // namespace ora::testing
