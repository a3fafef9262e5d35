#pragma once
// TOCIConnection: the Oracle implementation of the framework's server connection. It logs on and
// off through the client library's entry-point table (OraCall.h) in one of two call styles: the
// old interface (a logon data area and a host data area) or the handle interface (service
// context, server and session handles, and an error handle of its own). Besides that it keeps
// the session's NLS settings, the client character set and bytes per character, the server
// version, the longest string a bind may carry, commit, rollback and break, the connection lock,
// and one internal command for the SQL it sends itself (the version block, ALTER SESSION, the
// session block).
//
// Errors: CheckStatus turns a status into EOraError, after the error handler (prOnError,
// SetErrorHandler) has had the chance to make it the silent abort (da::EAbort) instead. A call
// made under the connection lock has its error read from the library before the lock is given
// back (LockedCall), so that two threads on one connection never see each other's errors; each
// connection reads from its own error handle, so two connections never do either.
//
// Warnings (a LONG value's pieces that do not match the parameters in the old interface; the call
// goes on) go to the warning handler (SetWarningHandler) of whoever owns the connection; without
// one they are dropped. The connection shows nothing itself.
//
// Connect: the logon and the statements that set the session up after it (NLS settings, the
// session block, the version query) are one connect: in the direct network mode all of it ends
// within ConnectTimeoutMs, and a break (BreakExec) ends it wherever it is, the logon included. A
// connect that fails after its logon logs off again: it never leaves a session behind.
//
// Threads: the connection lock (recursive, taken only while ThreadSafety is on: TBusy) serialises
// every client-library call through the connection and guards what the session holds: its
// handles, call styles, and what it read from the server (version, string sizes, character set,
// NLS settings). Connect, Disconnect, Commit and Rollback hold it too, so that no call runs on
// handles that are being made or given back. BreakExec never takes it (it must reach a call that
// holds it): it may be called from any thread to interrupt a call or a connect another thread has
// in progress; the break lock keeps the handles it breaks through alive while it does (Connect
// publishes them, Disconnect withdraws them), and the break's own error is read from them under
// that lock. The error and warning handlers have a small lock of their own, as a break raises
// through them without the connection lock. The settings below (ThreadSafety and the rest) are
// set while no other thread uses the connection.
//
// The background services handed in (OraWorker.h) are where the end of a statement run in the
// background is handled and where its error is shown.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/VtAccess.h"
#include "oracle/client/FunctionRef.h"
#include "oracle/client/OciTypes.h"
#include "oracle/OraError.h"
#include "oracle/server/OraWorker.h"
#include "platform/ThreadAnnotations.h"

namespace ora {

class TOCICommand;

enum TConnectMode : std::uint8_t { cmNormal, cmSysOper, cmSysDBA };

using TOraErrorHandler = std::function<void(EOraError& error, bool& fail)>;
// Called on the thread of the call that met the warning.
using TOraWarningHandler = std::function<void(const std::string& text)>;

// An error read from the client library, kept until it is raised.
struct TOraStatusInfo {
  bool raise = false;
  int code = 0;
  std::string message;
};

// The NLS settings a user may set, in table order.
inline constexpr int kNlsDateLanguage = 0, kNlsDateFormat = 1, kNlsTimeStampFormat = 2, kNlsTimeStampTZFormat = 3;
inline constexpr int kNlsCount = 4;

class TOCIConnection : public da::TVtConnection {
 public:
  explicit TOCIConnection(TBackgroundServices background = {});
  ~TOCIConnection() override;
  TOCIConnection(const TOCIConnection&) = delete;
  TOCIConnection& operator=(const TOCIConnection&) = delete;

  void Connect(const std::string& connectString) override;
  void Disconnect() override;
  void StartTransaction() override { Commit(); }  // Oracle opens transactions by itself
  void Commit() override;
  void Rollback() override;
  bool SetProp(int id, const da::TPropValue& value) override;
  bool GetProp(int id, da::TPropValue& value) override;
  // prOnError: the error event, called with each error and a fail flag that it may clear to turn
  // the error into the silent abort (as SetErrorHandler does).
  bool SetEventProp(int id, da::TEventMethod method) override;
  std::unique_ptr<da::TVtCommand> CreateCommand() override;
  // A new TOCIRecordSet bound to this connection.
  std::unique_ptr<da::TVtRecordSet> CreateRecordSet() override;

  void SetErrorHandler(TOraErrorHandler handler) EXCLUDES(handlerLock_);
  void SetWarningHandler(TOraWarningHandler handler) EXCLUDES(handlerLock_);
  // To the warning handler, if any.
  void Warn(const std::string& text) const EXCLUDES(handlerLock_);
  // Any thread: breaks off the call in progress; during a connect, the connect, which then fails
  // (with the interrupted call's error, or ORA-01013 where the break found no call to interrupt).
  void BreakExec();
  // A break from now on counts for the next Connect even when it comes before that connect is
  // under way (a caller that must not lose a break between deciding to connect and connecting).
  // Each call starts afresh; the Connect ends it.
  void ArmConnectBreak();
  // 0 the client's default, OCI73 or OCI80; a change disconnects first.
  void SetCallStyle(std::uint8_t style);
  std::uint8_t GetCallStyle() const;
  // The call style commands use: the logon's, or OCI73 after a handle logon to a server before 8.
  std::uint8_t GetCommandCallStyle() const;
  void CheckOCI();    // "OCI is not inizialized" unless the call style is OCI73 or OCI80
  void CheckOCI80();  // "Need Oracle 8 Call Interface" unless it is OCI80

  void Check(sword status);
  void CheckStatus(std::uint8_t callStyle, sword status);
  // The error of a failed status in a call style, read at once (under the lock that the call
  // ran under); raise says whether to raise it.
  TOraStatusInfo ReadStatus(std::uint8_t callStyle, sword status) REQUIRES(lock_);
  [[noreturn]] void RaiseStatus(const TOraStatusInfo& info) EXCLUDES(handlerLock_);
  // One client-library call under the connection lock; a status that is neither 0 nor among
  // pass has its error read before the lock is given back, and is raised after.
  sword LockedCall(std::uint8_t callStyle, TFunctionRef<sword()> call, std::initializer_list<sword> pass = {});

  // The connection lock itself (whatever ThreadSafety says, so that a pair always matches).
  void Busy() ACQUIRE(lock_);
  void Release() RELEASE(lock_);

  LdaDef* GetLDA();
  OCISvcCtx* GetSvcCtx();
  OCIError* GetErrorHandle() const;
  OCIEnv* GetEnvironment() const;

  std::string GetServerVersion();
  std::uint16_t GetMaxStringSize();
  void GetSessionParameters();
  void SetSessionParameter(const std::string& name, const std::string& value);
  void SetNlsParameter(int index, const std::string& text);
  std::string GetNlsParameter(int index);
  TOCICommand* GetInternalCommand();

  int GetLastErrorCode() const { return lastErrorCode_; }
  void SetLastErrorCode(int code) { lastErrorCode_ = code; }
  std::uint16_t GetCharsetId() const;

  bool ThreadSafety = true;
  TConnectMode ConnectMode = cmNormal;
  bool EnableIntegers = true;
  std::string InternalName;
  std::string Charset;
  std::uint16_t CharLength = 1;
  // Direct network mode only (milliseconds): the bound of the connect and logon as a whole, and
  // of each wait for a reply during a call (0: as long as the server works).
  int ConnectTimeoutMs = 60000;
  int ReceiveTimeoutMs = 0;

  const TBackgroundServices& Background() const { return background_; }

 private:
  struct NlsEntry {
    const char* name;
    std::string value;
    bool set = false;
  };

  // What BreakExec breaks through: the logon data area (OCI73) or the service context and its
  // error handle (OCI80); none while neither connecting nor connected.
  struct TBreakTarget {
    std::uint8_t style = 0;
    LdaDef* lda = nullptr;
    OCISvcCtx* svc = nullptr;
    OCIError* err = nullptr;
  };

  void ConnectOCI7() REQUIRES(lock_);
  void ConnectOCI8() REQUIRES(lock_);
  void FreeOCI8Handles() REQUIRES(lock_);
  // The steps after the logon (NLS settings, the session block), then the network client told
  // that the connect is over.
  void SetUpSession() REQUIRES(lock_);
  // The error of a failed status, read from the handles given (a break's own, or the
  // connection's).
  TOraStatusInfo ReadStatusOf(std::uint8_t callStyle, sword status, LdaDef* lda, OCIError* err);
  void SetBreakTarget(const TBreakTarget& target) EXCLUDES(breakLock_);
  // Raises ORA-01013 when a break came during this connect.
  void CheckConnectUnbroken() EXCLUDES(breakLock_);

  friend class TBusy;

  const TBackgroundServices background_;
  mutable plat::RecursiveMutex lock_;
  plat::Mutex breakLock_;
  TBreakTarget breakTarget_ GUARDED_BY(breakLock_);
  bool connecting_ GUARDED_BY(breakLock_) = false;
  bool connectArmed_ GUARDED_BY(breakLock_) = false;
  bool connectBroken_ GUARDED_BY(breakLock_) = false;  // a break came during this connect
  std::atomic<int> lastErrorCode_{0};  // written by whichever thread saw the error
  mutable plat::Mutex handlerLock_;
  TOraErrorHandler errorHandler_ GUARDED_BY(handlerLock_);
  TOraWarningHandler warningHandler_ GUARDED_BY(handlerLock_);
  // The session: what the logon made and what was read from the server since.
  std::uint16_t maxStringSize_ GUARDED_BY(lock_) = 0;
  std::uint8_t callStyle_ GUARDED_BY(lock_) = 0;
  std::uint8_t commandCallStyle_ GUARDED_BY(lock_) = 0;
  std::unique_ptr<TOCICommand> internalCommand_ GUARDED_BY(lock_);
  std::string serverVersion_ GUARDED_BY(lock_);
  std::uint16_t charsetId_ GUARDED_BY(lock_) = 0;
  bool autoCharLength_ GUARDED_BY(lock_) = false;
  std::array<NlsEntry, kNlsCount> nls_ GUARDED_BY(lock_);
  std::unique_ptr<CdaDef> lda_ GUARDED_BY(lock_);
  bool ldaFromSvcCtx_ GUARDED_BY(lock_) = false;
  std::vector<ub1> hda_ GUARDED_BY(lock_);
  OCISvcCtx* svc_ GUARDED_BY(lock_) = nullptr;
  OCIServer* server_ GUARDED_BY(lock_) = nullptr;
  OCISession* session_ GUARDED_BY(lock_) = nullptr;
  OCIError* err_ GUARDED_BY(lock_) = nullptr;
  OCIEnv* env_ GUARDED_BY(lock_) = nullptr;
};

// The connection lock around one stretch of calls, taken only while ThreadSafety is on (a
// connection without it is used by one thread alone; plat::RecursiveMutexLockIf).
class SCOPED_CAPABILITY TBusy {
 public:
  explicit TBusy(const TOCIConnection& c) ACQUIRE(c.lock_) : lock_(c.lock_, c.ThreadSafety) {}
  ~TBusy() RELEASE() {}
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  plat::RecursiveMutexLockIf lock_;
};

// The version number in a server banner: the run of digits and dots around the first "." that
// follows a digit ("... Release 11.2.0.1.0 - Production" gives 11.2.0.1.0); empty when none.
std::string ParseServerVersion(const std::string& banner);

}  // namespace ora
