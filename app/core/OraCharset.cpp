/*
 * Carries out the character-set tool's commands on the session's main data module, making every
 * data-module call under the session's main lock. Connect clears the fields shown for the
 * database, connects, then refreshes them. SetExportFile reads a dump's character-set id and names
 * it through the database. Convert writes the selected set's id into the target dump, copying the
 * export file there first when the target is a different file. Test and Set write NLS_LANG into
 * the client's settings key and reconnect so that the module picks it up, and Test then puts the
 * previous value back.
 */
#include "app/core/OraCharset.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "foundation/base/Exception.h"
#include "foundation/files/CompressedFile.h"
#include "app/core/DMSession.h"
#include "app/core/OracleScheme.h"
#include "platform/Registry.h"

namespace sch {

namespace fs = std::filesystem;

namespace {

// The unsigned char cast keeps toupper defined for bytes above 127. Only used to compare paths
// without regard to case.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The error_code overload makes a missing or unreadable path give false instead of throwing; an
// empty name is false without any lookup.
bool IsFile(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(name, ec);
}

}  // namespace

TOraCharsetModel::TOraCharsetModel(TDMSession& session, plat::Registry& registry, std::string user,
                                   std::string password, std::string service)
    : Username(std::move(user)),
      Password(std::move(password)),
      Service(std::move(service)),
      session_(session),
      registry_(registry),
      client_(DetectOracleClientOf(registry)) {}

void TOraCharsetModel::Connect() {
  // What the last connection showed is not known of this one, whether it connects or not.
  databaseCharset_.clear();
  charsets_.clear();
  {
    plat::RecursiveMutexLock lock(session_.MainLock());
    // A failed connect raises here, so Refresh is skipped and the fields stay cleared.
    session_.Main().Connect(Username, Password, Service);
  }
  Refresh();
}

void TOraCharsetModel::Refresh() {
  plat::RecursiveMutexLock lock(session_.MainLock());
  TDM& dm = session_.Main();
  std::uint16_t id = 0;
  std::string name;
  // A query that simply fails leaves its field unchanged; only one broken off at the window's
  // bound raises.
  if (dm.GetDBCharset(id, name)) {
    databaseCharset_ = name;
  } else if (dm.LastQueryBrokenOff()) {
    throw olv::Exception(kCallTooLong);
  }
  if (!dm.GetValidCharsets(charsets_) && dm.LastQueryBrokenOff()) throw olv::Exception(kCallTooLong);
}

void TOraCharsetModel::Select(int index) {
  // -1 or any index past the list clears the selection; the sign is checked before the cast to
  // size_t.
  selected_ = index >= 0 && static_cast<size_t>(index) < charsets_.size() ? charsets_[static_cast<size_t>(index)]
                                                                          : std::string();
}

void TOraCharsetModel::SetExportFile(const std::string& fileName) {
  exportFile_ = fileName;
  // Cleared first, so a missing, compressed or unreadable file shows no name left over from the
  // previous file.
  sourceCharset_.clear();
  // A compressed dump's first bytes are the compression's header, not an id.
  if (!IsFile(fileName) || olv::IsCompressedFile(fileName)) return;
  const std::uint16_t id = TOracleScheme::ReadDmpCharsetId(fileName);
  // An id of 0 is taken as unknown, and no name is looked up.
  if (id == 0) return;
  plat::RecursiveMutexLock lock(session_.MainLock());
  sourceCharset_ = session_.Main().GetCharsetName(id);
}

void TOraCharsetModel::ChooseDump(const std::string& fileName) {
  TargetFile = fileName;
  SetExportFile(fileName);
}

const std::string& TOraCharsetModel::RequireSelected() const {
  if (selected_.empty()) throw olv::Exception(kSelectCharsetFirst);
  return selected_;
}

// Every check comes before any file is touched, so a command that fails leaves the target as it
// was.
std::string TOraCharsetModel::Convert() {
  if (!IsFile(exportFile_)) throw olv::Exception("The file is nonexistent:" + exportFile_);
  if (TargetFile.empty()) throw olv::Exception("must specify the target file");
  const std::string& name = RequireSelected();
  if (olv::IsCompressedFile(exportFile_))
    throw olv::Exception("The dump is compressed; its character set cannot be changed:" + exportFile_);
  int id = 0;
  {
    plat::RecursiveMutexLock lock(session_.MainLock());
    id = session_.Main().GetCharsetId(name);
  }
  if (id <= 0) throw olv::Exception("The database does not know the character set " + name);
  // A textual comparison ignoring case: "C:\A.DMP" and "c:\a.dmp" count as the same file, which is
  // then rewritten in place with no copy.
  const bool sameFile = Upper(TargetFile) == Upper(exportFile_);
  if (!sameFile) {
    std::error_code ec;
    fs::copy_file(exportFile_, TargetFile, fs::copy_options::overwrite_existing, ec);
    if (ec) throw olv::Exception("Copying the document comes amiss:" + exportFile_ + "==>" + TargetFile);
  }
  if (!TOracleScheme::WriteDmpCharsetId(TargetFile, static_cast<std::uint16_t>(id)))
    throw olv::Exception("The character set could not be written into " + TargetFile);
  // The export file itself was rewritten, so its shown source set is now the selected one.
  if (sameFile) sourceCharset_ = name;
  return "OK";
}

bool TOraCharsetModel::SetClientCharset(const std::string& name, bool testOnly, std::string* error) {
  if (client_.HomeKey.empty()) throw olv::Exception(kNoClientHome);
  // The value exactly as it was, so that a test leaves the store as it found it.
  const auto before = registry_.GetValue(plat::Registry::kLocalMachine, client_.HomeKey, "NLS_LANG");
  // The new value is the client's language, a dot, then the set name. A failed write raises the
  // same no-home text.
  if (!WriteClientNlsLang(registry_, client_, client_.Language + "." + name)) throw olv::Exception(kNoClientHome);
  // The lock stays held through the reconnect and the restore, so no other use of the main module
  // runs with the test's setting.
  plat::RecursiveMutexLock lock(session_.MainLock());
  TDM& dm = session_.Main();
  bool ok = false;
  try {
    // Disconnecting first forces a new connection, which reads the NLS_LANG just written.
    dm.Disconnect();
    dm.Connect(Username, Password, Service);
    // Connect can return without connecting; the session treats an empty user that way.
    ok = dm.Connected();
    if (!ok && error) *error = "No database user is given.";
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  if (testOnly) {
    // The exact earlier value is restored, or the value is deleted when there was none.
    if (before)
      registry_.SetValue(plat::Registry::kLocalMachine, client_.HomeKey, "NLS_LANG", *before);
    else
      registry_.DeleteValue(plat::Registry::kLocalMachine, client_.HomeKey, "NLS_LANG");
    try {
      dm.Disconnect();
      dm.Connect(Username, Password, Service);
    } catch (const std::exception&) {
      // The test's answer is given; the next connection says what is wrong with the old setting.
    }
  } else {
    // Detected again, so Client() shows the setting just made.
    client_ = DetectOracleClientOf(registry_);
  }
  return ok;
}

std::string TOraCharsetModel::Test() {
  const std::string name = RequireSelected();
  // No error text is asked for: Test's message states only whether the setting worked.
  if (SetClientCharset(name, true, nullptr))
    return "The charset of this client can set to " + name + ", but maybe lose some data.";
  return "the charset of this client can not set to " + name;
}

std::string TOraCharsetModel::Set() {
  const std::string name = RequireSelected();
  std::string error;
  const bool ok = SetClientCharset(name, false, &error);
  std::string text = "the charset of this client has been set to " + name;
  // On failure the new NLS_LANG stays, and the reason follows on its own line.
  if (!ok) text += "\r\n" + error;
  return text;
}

}  // namespace sch
