// The client-library door: error texts, version decisions, finding the library in temporary
// Oracle homes, loading the stand-in and binding its entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <fstream>

#include "dataaccess/DAErrors.h"
#include "oracle/client/OraCall.h"
#include "oracle/OraError.h"
#include "tests/support/FakeOciHome.h"

namespace ora {
namespace {

namespace fs = std::filesystem;
using testing::FakeOciHome;
using testing::MessageOf;
using testing::OraErrorOf;

// ---- GetOraError and Check against a scripted OCIErrorGet ----

struct ErrorGetScript {
  // Status the scripted call returns, so a case can make the error lookup itself fail.
  sword result = OCI_SUCCESS;
  // Leaving this at 0 keeps whatever GetOraError put in its own code variable, so a case can test
  // reading the number from the text.
  sb4 code = 0;  // written when not 0
  std::string text;
  // false fills the whole buffer with 'Z' and writes no terminator.
  bool terminate = true;
};
// A global, because the scripted entry is a plain function pointer with no context; SetUp resets
// it for each test.
ErrorGetScript gScript;

// Same parameter list as the OCIErrorGet entry, so it can be stored directly in the entry table.
sword ScriptedErrorGet(void*, ub4, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4) {
  if (gScript.code != 0) *errcodep = gScript.code;
  if (gScript.terminate) {
    // Copies at most bufsiz - 1 bytes to leave room for the terminator; for example, a 600-byte
    // text in a 512-byte buffer keeps 511 bytes.
    std::size_t n = std::min<std::size_t>(gScript.text.size(), bufsiz - 1);
    std::memcpy(bufp, gScript.text.data(), n);
    bufp[n] = 0;
  } else {
    std::memset(bufp, 'Z', bufsiz);  // no terminator anywhere in the buffer
  }
  return gScript.result;
}

class GetOraErrorTest : public ::testing::Test {
 protected:
  // A 19c client's call styles, with no library loaded: the table's error entry is the script.
  void SetUp() override {
    FreeOCI();
    DecideCallStyles("19.3.0.0.0");
    // Replaces the table's bound entry; FreeOCI in TearDown clears it again.
    OCIErrorGet = &ScriptedErrorGet;
    gScript = {};
  }
  void TearDown() override { FreeOCI(); }
};

struct ErrorCase {
  const char* name;
  sword status;
  ErrorGetScript script;
  int code;
  const char* message;
};

class GetOraErrorCases : public GetOraErrorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(GetOraErrorCases, GivesCodeAndMessage) {
  const ErrorCase& c = GetParam();
  gScript = c.script;
  std::string message = "unchanged";
  // On OCI_SUCCESS the message is left untouched, as the Success case's "unchanged" shows; every
  // other status writes one.
  EXPECT_EQ(GetOraError(c.status, message), c.code);
  EXPECT_EQ(message, c.message);
}

// Statuses that carry no server text map to fixed codes (99, 2, 1, 100). When the lookup fails
// without writing a code, the number is parsed from the text: "ORA-01403" gives 1403, and
// "ORA-x1y2z" has none, which gives 1. An unknown status -3123 gives code 3123. A code with empty
// text gives "ORA-1017".
INSTANTIATE_TEST_SUITE_P(
    Table, GetOraErrorCases,
    ::testing::Values(
        ErrorCase{"Success", OCI_SUCCESS, {}, 0, "unchanged"},
        ErrorCase{"NeedData", OCI_NEED_DATA, {}, 99, "OCI_NEED_DATA"},
        ErrorCase{"InvalidHandle", OCI_INVALID_HANDLE, {}, 2, "OCI_INVALID_HANDLE"},
        ErrorCase{"OracleError", OCI_ERROR, {OCI_SUCCESS, 942, "ORA-00942: table or view does not exist\n"}, 942,
                  "ORA-00942: table or view does not exist\n"},
        ErrorCase{"CodeWithoutText", OCI_ERROR, {OCI_SUCCESS, 1017, ""}, 1017, "ORA-1017"},
        ErrorCase{"FailedGetReadsTheNumber", OCI_ERROR, {OCI_ERROR, 0, "ORA-01403: no data found"}, 1403,
                  "ORA-01403: no data found"},
        ErrorCase{"FailedGetWithoutNumber", OCI_ERROR, {OCI_ERROR, 0, "ORA-x1y2z"}, 1, "ORA-x1y2z"},
        ErrorCase{"WithInfo", OCI_SUCCESS_WITH_INFO, {OCI_SUCCESS_WITH_INFO, 0, "x"}, 1, "OCI_SUCCESS_WITH_INFO"},
        ErrorCase{"NoData", OCI_NO_DATA, {OCI_NO_DATA, 0, ""}, 100, "OCI_NO_DATA"},
        ErrorCase{"UnknownStatus", -3123, {}, 3123, "Unknown error: ORA--3123"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GetOraErrorTest, AnUnterminatedTextStopsAtTheBuffer) {
  // Code 600 with no terminator in the buffer.
  gScript = {OCI_SUCCESS, 600, "", false};
  std::string message;
  EXPECT_EQ(GetOraError(OCI_ERROR, message), 600);
  // GetOraError's buffer is 512 bytes, and without a zero the whole buffer becomes the message.
  EXPECT_EQ(message, std::string(512, 'Z'));
}

TEST_F(GetOraErrorTest, CheckRaisesAllButSuccessWithInfo) {
  gScript = {OCI_SUCCESS, 942, "ORA-00942: table or view does not exist\n"};
  EXPECT_NO_THROW(Check(OCI_SUCCESS));
  EXPECT_NO_THROW(Check(OCI_SUCCESS_WITH_INFO));
  // The raised text puts the code first and drops the trailing newline of the server text.
  EXPECT_EQ(OraErrorOf([&] { Check(OCI_ERROR); }), "942 ORA-00942: table or view does not exist");
}

TEST_F(GetOraErrorTest, NeedsTheHandleInterface) {
  FreeOCI();
  // A 7.3 client offers only the OCI7 call style, so GetOraError refuses before any lookup.
  DecideCallStyles("7.3.4.0.0");
  std::string message;
  EXPECT_EQ(MessageOf([&] { GetOraError(OCI_ERROR, message); }), "Need Oracle 8 Call Interface");
}

// ---- versions ----

TEST(OraVersions, CompareNumerically) {
  // Fields are compared as numbers: 19 is greater than 8, although '1' sorts before '8'.
  EXPECT_GT(CompareVersions("19.0", "8"), 0);
  EXPECT_GT(CompareVersions("10.2.0.1.0", "9.2.0.8.0"), 0);
  // Missing trailing fields count as zero.
  EXPECT_EQ(CompareVersions("8.1.7", "8.1.7.0.0"), 0);
  EXPECT_LT(CompareVersions("8.0.4.0.0", "8.1"), 0);
  // A trailing space does not stop the comparison.
  EXPECT_GT(CompareVersions("8.1.7.0.0 ", "8"), 0);
  // An empty version sorts below any real one.
  EXPECT_LT(CompareVersions("", "8"), 0);
}

struct StyleCase {
  const char* version;
  // version_code is the expected OCIVersion, and bits the expected PossibleOCICallStyles.
  std::uint8_t version_code, bits;
};

TEST(OraVersions, DecideCallStyles) {
  const StyleCase cases[] = {
      {"7.3.4.0.0", 1, csOCI7},
      {"8.0.5.0.0", 2, csOCI7 | csOCI8},
      {"8.1.7.0.0", 3, csOCI7 | csOCI8 | csOCI81},
      {"9.2.0.1.0", 4, csOCI7 | csOCI8 | csOCI81 | csOCI9},
      {"19.3.0.0.0", 4, csOCI7 | csOCI8 | csOCI81 | csOCI9},
      {"23.1", 4, csOCI7 | csOCI8 | csOCI81 | csOCI9},
  };
  for (const StyleCase& c : cases) {
    // Cleared each time so that one decision cannot carry over into the next.
    FreeOCI();
    DecideCallStyles(c.version);
    EXPECT_EQ(OciClient().OCIVersion, c.version_code) << c.version;
    EXPECT_EQ(OciClient().PossibleOCICallStyles, c.bits) << c.version;
    // Only a code-1 client uses OCI73; every later one uses OCI80.
    EXPECT_EQ(OciClient().OCICallStyle, c.version_code == 1 ? OCI73 : OCI80) << c.version;
  }
  // Versions below 7.3 are refused, and the message repeats the text as it was given.
  EXPECT_EQ(MessageOf([] { DecideCallStyles("7.2.1"); }), "OCI version 7.2.1 is not supported");
  EXPECT_EQ(MessageOf([] { DecideCallStyles("6"); }), "OCI version 6 is not supported");
  FreeOCI();
}

TEST(OraVersions, FileVersionFollowsLinks) {
  FakeOciHome scratch;
  const fs::path lib = scratch.Root() / "libclntsh.so.19.1";
  std::ofstream(lib) << "x";
  fs::create_symlink(lib, scratch.Root() / "libclntsh.so");
  // The version is the suffix after "libclntsh.so.", read through the link to its target file.
  EXPECT_EQ(GetFileVersionText((scratch.Root() / "libclntsh.so").string()), "19.1");
  EXPECT_EQ(GetFileVersionText(lib.string()), "19.1");
  // A suffix that is not numeric gives an empty text.
  EXPECT_EQ(GetFileVersionText((scratch.Root() / "libclntsh.so.x1").string()), "");
  // A bare name with no such file gives an empty text.
  EXPECT_EQ(GetFileVersionText("libclntsh.so"), "");
}

// ---- detection over temporary homes ----

class DetectOCITest : public ::testing::Test {
 protected:
  // Reset on both sides of each test, because the client state and the chosen home are global.
  void SetUp() override {
    FreeOCI();
    SetOracleHome(ohDefault);
  }
  void TearDown() override {
    FreeOCI();
    SetOracleHome(ohDefault);
    ::unsetenv(kOCIDllEnvVar);
  }
  static void Touch(const fs::path& p) {
    // Creates the parent folders first, since cases place files under lib/ in homes that have none
    // yet.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  FakeOciHome scratch_;
};

struct HomeCase {
  const char* name;
  std::vector<const char*> files;  // relative to the home
  const char* chosen;              // relative to the home; empty: the loader's search
};

class HomeSearch : public DetectOCITest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeSearch, ChoosesTheLibrary) {
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  // Files are created in the order listed, so a case also shows the choice does not depend on
  // creation order.
  for (const char* f : GetParam().files) Touch(home / f);
  DetectOCI();
  const std::string chosen = GetParam().chosen;
  EXPECT_EQ(OciClient().OCIDLL, chosen.empty() ? std::string(kDefaultOCIDll) : (home / chosen).string());
  // The home path is recorded even when the library is left to the loader's search.
  EXPECT_EQ(OciClient().OracleHomePath, home.string());
}

// lib/libclntsh.so wins over a flat one. With no plain name, the highest numbered version across
// both folders wins, compared as numbers (19.1 beats 9.2). A non-numeric suffix such as "x" is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeSearch,
    ::testing::Values(
        HomeCase{"LibFolderFirst", {"lib/libclntsh.so", "libclntsh.so", "lib/libclntsh.so.19.1"}, "lib/libclntsh.so"},
        HomeCase{"FlatClientFolder", {"libclntsh.so", "lib/libclntsh.so.19.1"}, "libclntsh.so"},
        HomeCase{"HighestVersionByNumber",
                 {"lib/libclntsh.so.9.2", "lib/libclntsh.so.19.1", "lib/libclntsh.so.12.1", "lib/libclntsh.so.x"},
                 "lib/libclntsh.so.19.1"},
        HomeCase{"HighestOfBothFolders", {"lib/libclntsh.so.19.1", "libclntsh.so.21.1"}, "libclntsh.so.21.1"},
        HomeCase{"NothingLeavesItToTheLoader", {"lib/other.so"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(DetectOCITest, VersionFromTheFileName) {
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  Touch(home / "lib/libclntsh.so.8.1");
  DetectOCI();
  // The version comes from the file name 8.1, which gives code 3.
  EXPECT_EQ(OciClient().OCIClientVersion, "8.1");
  EXPECT_EQ(OciClient().OCIVersion, 3);
  EXPECT_EQ(OciClient().OCICallStyle, OCI80);
  EXPECT_EQ(OciClient().PossibleOCICallStyles, csOCI7 | csOCI8 | csOCI81);
}

TEST_F(DetectOCITest, DefaultHomeByNameInAnyCase) {
  scratch_.AddHome(0, "First");
  const fs::path second = scratch_.AddHome(1, "Second");
  Touch(second / "lib/libclntsh.so.19.1");
  // "SECOND" matches the home named "Second" regardless of case, so home index 1 is chosen.
  scratch_.SetAllHomesValue("DEFAULT_HOME", "SECOND");
  DetectOCI();
  EXPECT_EQ(OciClient().OracleHomeCount, 2);
  EXPECT_EQ(OciClient().DefaultOracleHome, 1);
  EXPECT_EQ(OciClient().OCIDLL, (second / "lib/libclntsh.so.19.1").string());
}

TEST_F(DetectOCITest, SlotsKeepTheirIndex) {
  const fs::path home = scratch_.AddHome(2, "Third");
  Touch(home / "libclntsh.so");
  SetOracleHome(ohHome2);
  DetectOCI();
  // Only filled slots are counted, but the home stays at index 2.
  EXPECT_EQ(OciClient().OracleHomeCount, 1);
  EXPECT_EQ(OciClient().OracleHomes[2].Path, home.string());
  EXPECT_EQ(OciClient().OCIDLL, (home / "libclntsh.so").string());
}

TEST_F(DetectOCITest, OracleHomeValueWhenNoDefaultHome) {
  const fs::path home = scratch_.Root() / "plain";
  Touch(home / "lib/libclntsh.so.12.2");
  // The trailing slash is dropped from the recorded home path.
  scratch_.SetOracleValue("ORACLE_HOME", home.string() + "/");
  DetectOCI();
  EXPECT_EQ(OciClient().OracleHomePath, home.string());
  EXPECT_EQ(OciClient().OCIDLL, (home / "lib/libclntsh.so.12.2").string());
}

TEST_F(DetectOCITest, ExplicitChoicesComeFirst) {
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  Touch(home / "lib/libclntsh.so.19.1");
  // The settings value is trimmed and wins over the home's own library.
  scratch_.SetOracleValue("OCIDLL", "  /opt/from-settings/lib/libclntsh.so.12.1 ");
  DetectOCI();
  EXPECT_EQ(OciClient().OCIDLL, "/opt/from-settings/lib/libclntsh.so.12.1");
  // The home is the folder above the library's lib folder.
  EXPECT_EQ(OciClient().OracleHomePath, "/opt/from-settings");
  FreeOCI();

  ::setenv(kOCIDllEnvVar, "/opt/from-env/libclntsh.so", 1);
  DetectOCI();
  // The environment variable wins over the settings value, which is still set.
  EXPECT_EQ(OciClient().OCIDLL, "/opt/from-env/libclntsh.so");
  // The library does not sit in a lib folder here, so its own folder is taken as the home.
  EXPECT_EQ(OciClient().OracleHomePath, "/opt/from-env");
  FreeOCI();

  // The program's own choice wins over both the environment variable and the settings value, which
  // are still set.
  SetOCIDLL("/opt/program/lib/libclntsh.so");
  DetectOCI();
  EXPECT_EQ(OciClient().OCIDLL, "/opt/program/lib/libclntsh.so");
}

TEST_F(DetectOCITest, AnExplicitHomeWithoutLibraryIsAnError) {
  // Slot 3 holds no home, so the message names the slot.
  EXPECT_EQ(MessageOf([] {
              SetOracleHome(ohHome3);
              DetectOCI();
            }),
            "Cannot find OCI DLL: in Home3");
  EXPECT_EQ(OciClient().OCIDLL, "");
  const fs::path home = scratch_.AddHome(1, "Empty");
  SetOracleHome(ohHome1);
  // A home that exists but has no library makes the message name the pattern that was searched.
  EXPECT_EQ(MessageOf([] { DetectOCI(); }), "Cannot find OCI DLL: " + home.string() + "/lib/libclntsh.so*");
  EXPECT_EQ(OciClient().OCIDLL, "");
}

TEST_F(DetectOCITest, OracleLiteFromTheSettings) {
  // "YES, 4.0" turns the lite client on.
  scratch_.SetOracleValue("OLITE", "YES, 4.0");
  DetectOCI();
  EXPECT_TRUE(OciClient().OracleLite);
  FreeOCI();
  // "yes" alone leaves it off.
  scratch_.SetOracleValue("OLITE", "yes");
  DetectOCI();
  EXPECT_FALSE(OciClient().OracleLite);
}

TEST_F(DetectOCITest, AFileThatIsNoLibraryCannotLoad) {
  const fs::path fake = scratch_.Root() / "lib/libclntsh.so.19.1";
  Touch(fake);
  SetOCIDLL(fake.string());
  const std::string message = MessageOf([] { LoadOCI(); });
  // The first line names the file; the dynamic loader's reason follows.
  EXPECT_EQ(message.substr(0, message.find('\n')), "Cannot load OCI DLL: " + fake.string());
  EXPECT_NE(message.find('\n'), std::string::npos) << "the loader's reason follows on a second line";
  // A failed load clears the chosen path.
  EXPECT_EQ(OciClient().OCIDLL, "");
  EXPECT_FALSE(OCILoaded());
}

TEST_F(DetectOCITest, ALibraryThatIsNoClientLibraryIsRefusedByItsFirstMissingCall) {
  // Any shared library of the system will do: the compression library is everywhere.
  void* z = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!z) GTEST_SKIP() << "no libz.so.1 here";
  struct link_map* map = nullptr;
  // The link map gives the path the system loader actually used, so the link below points at a
  // real shared library.
  ASSERT_EQ(::dlinfo(z, RTLD_DI_LINKMAP, &map), 0);
  const std::string real = map->l_name;
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  const fs::path underClientName = home / "lib/libclntsh.so.19.1";
  // Gives the library a client library's name inside a home, so detection picks it.
  fs::create_symlink(real, underClientName);
  const struct {
    const char* name;
    std::string fromEnvironment;  // ORASCHEME_OCIDLL, or empty: the home's library
    std::string shown;
  } cases[] = {
      {"named in the environment", real, real},
      {"under a client's name in a home", "", underClientName.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreeOCI();
    if (c.fromEnvironment.empty()) {
      ::unsetenv(kOCIDllEnvVar);
    } else {
      ::setenv(kOCIDllEnvVar, c.fromEnvironment.c_str(), 1);
    }
    // The message names the path as chosen, not the link's target, and reports OCIHandleAlloc as
    // the missing entry.
    EXPECT_EQ(MessageOf([] { OCIInit(); }), c.shown + " is not an Oracle client library (it has no OCIHandleAlloc)");
    EXPECT_FALSE(OCILoaded());
    EXPECT_EQ(OciClient().OCIDLL, "");
  }
  ::dlclose(z);
}

TEST_F(DetectOCITest, WithoutAnyClientTheMessageSaysWhatWasSearched) {
  const std::string none = MessageOf([] { LoadOCI(); });
  // With no home and no named library, the loader's plain search for libclntsh.so is tried.
  EXPECT_EQ(none.substr(0, none.find('\n')), "Cannot load OCI DLL: libclntsh.so");
  EXPECT_NE(none.find("\nSearched: ORASCHEME_OCIDLL and the settings store's OCIDLL (neither set); no Oracle home"),
            std::string::npos)
      << none;

  // A home without the library names the home.
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  const std::string empty = MessageOf([] { LoadOCI(); });
  // A home present but without the library is listed with the pattern that was looked for.
  EXPECT_NE(empty.find("the Oracle home " + home.string() + " (no lib/libclntsh.so*)"), std::string::npos) << empty;

  // A library named by the user is the user's: no search to report.
  SetOCIDLL((scratch_.Root() / "missing/libclntsh.so").string());
  const std::string named = MessageOf([] { LoadOCI(); });
  // A library named by the user gets no search report.
  EXPECT_EQ(named.find("Searched:"), std::string::npos) << named;
}

TEST_F(DetectOCITest, AVersionTooOldIsRefused) {
  const fs::path home = scratch_.AddHome(0, "OraHome0");
  Touch(home / "lib/libclntsh.so.6.0");
  // A version that is too old is refused at detection, before any load.
  EXPECT_EQ(MessageOf([] { DetectOCI(); }), "OCI version 6.0 is not supported");
}

// ---- loading the stand-in ----

class LoadOCITest : public DetectOCITest {
 protected:
  void Load(testing::Variant variant, const char* fileName) {
    const fs::path home = scratch_.AddHome(0, "OraHome0");
    // FakeOciHome::Place puts a library of the given variant under lib/ with the given file name.
    FakeOciHome::Place(home / "lib", fileName, variant);
    // Detection, load, binding and initialisation all run here.
    OCIInit();
  }
};

TEST_F(LoadOCITest, An81ClassClientBindsNoNineEntries) {
  Load(testing::Variant::Class81, "libclntsh.so.8.1");
  EXPECT_EQ(OciClient().OCIClientVersion, "8.1");
  EXPECT_EQ(OciClient().PossibleOCICallStyles, csOCI7 | csOCI8 | csOCI81);
  EXPECT_TRUE(OciClient().OCIInited);
  EXPECT_NE(OciClient().hOCIEnv, nullptr);
  EXPECT_NE(OciClient().hOCIError, nullptr);
  EXPECT_TRUE(ORA_OCI_LINKED(OCIEnvCreate));
  // A 9-level entry stays unbound in an 8.1-class client.
  EXPECT_FALSE(ORA_OCI_LINKED(OCIRowidToChar));
  // Calling an unbound entry raises instead of crashing.
  EXPECT_EQ(MessageOf([] { OCIRowidToChar(nullptr, nullptr, nullptr, nullptr); }), "OCI function is not linked");
  EXPECT_EQ(MessageOf([] { OCIDateTimeCheck(nullptr, nullptr, nullptr, nullptr); }), "OCI function is not linked");
}

TEST_F(LoadOCITest, TheLibrarysOwnVersionWins) {
  Load(testing::Variant::Class9, "libclntsh.so.12.1");
  // The file name says 12.1, but the version the loaded library reports replaces it.
  EXPECT_EQ(OciClient().OCIClientVersion, "19.3.0.0.0");
  EXPECT_EQ(OciClient().OCIVersion, 4);
  EXPECT_TRUE(ORA_OCI_LINKED(OCIRowidToChar));
  // A 9-class client without the old interface: its entries stay stubs, and OCIInit did not
  // call opinit.
  EXPECT_FALSE(ORA_OCI_LINKED(olog));
  EXPECT_EQ(MessageOf([] { olog(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0); }), "OCI function is not linked");
}

TEST_F(LoadOCITest, InitCreatesTheEnvironmentOnce) {
  Load(testing::Variant::WithOldInterface, "libclntsh.so.19.1");
  auto fake = FakeOciControl::Bind(OciClient().OCILibrary);
  const auto lines = fake.Lines();
  EXPECT_EQ(testing::CallsOf(fake, {"OCIEnvCreate", "OCIHandleAlloc", "opinit"}),
            (std::vector<std::string>{"OCIEnvCreate mode=3", "OCIHandleAlloc type=2 (error)", "opinit mode=0"}));
  // Set because opinit was called.
  EXPECT_TRUE(IsOCI7Threaded());
  OCIInit();
  // A second OCIInit makes no further calls.
  EXPECT_EQ(fake.Lines(), lines);
}

TEST_F(LoadOCITest, FreeOCILeavesNoEntryBound) {
  Load(testing::Variant::WithOldInterface, "libclntsh.so.19.1");
  int linked = 0;
// ORA_OCI_ENTRIES expands this macro once for each entry, counting the bound ones.
#define COUNT_LINKED(group, ret, name, params) linked += ORA_OCI_LINKED(name) ? 1 : 0;
  ORA_OCI_ENTRIES(COUNT_LINKED)
  EXPECT_GT(linked, 30);
  FreeOCI();
  linked = 0;
  ORA_OCI_ENTRIES(COUNT_LINKED)
#undef COUNT_LINKED
  EXPECT_EQ(linked, 0);
  EXPECT_FALSE(OCILoaded());
  EXPECT_FALSE(OciClient().OCIInited);
  EXPECT_EQ(OciClient().OCIDLL, "");
  // The call styles are cleared as well, so a later load decides them again.
  EXPECT_EQ(OciClient().PossibleOCICallStyles, 0);
  EXPECT_EQ(MessageOf([] { OCIHandleFree(nullptr, 0); }), "OCI function is not linked");
}

}  // namespace
}  // namespace ora
