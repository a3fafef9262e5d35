/*
 * Wraps one database session over the client library in either of two call styles, OCI73 (a logon
 * data area) or OCI80 (separate error, service, server and session handles). Connect picks a style
 * the client supports, logs on and then replays the session settings. Every failing status goes
 * through ReadStatusOf and RaiseStatus, where an error handler can turn the raised error into a
 * silent abort. The connection lock, taken through TBusy, serializes calls. A separate break lock
 * lets BreakExec interrupt a running call or a connect from another thread through the break
 * target. NLS values, the character length and the charset id are cached and refreshed by an
 * internal command running a PL/SQL block.
 */
#include "oracle/server/OraConnection.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dataaccess/DataSet.h"
#include "oracle/client/OciBackEnd.h"
#include "oracle/client/OraCall.h"
#include "oracle/server/OraCommand.h"
#include "oracle/OraConsts.h"
#include "oracle/OraProps.h"
#include "oracle/server/OraRecordSet.h"

namespace ora {

namespace {

// Oracle errors the library reports with success with information.
constexpr int kCompiledWithErrors = 24344;
constexpr int kValueCut = 24345;
// CheckConnectUnbroken raises this code when a break arrives while a connect is under way.
constexpr int kUserCancel = 1013;

// A text handed to the library, which reads it only.
OraText* Text(std::string& s) { return reinterpret_cast<OraText*>(s.data()); }

// Works on a copy and drops every trailing byte below 33, which covers the space and all control
// characters including NUL; for example "ORA-1\n  " becomes "ORA-1".
std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) < 33) s.pop_back();
  return s;
}

// Returns the slot in nls_ for the four NLS property ids. The value -1 means the id is not an NLS
// property, and SetProp and GetProp then fall through to their switch.
int NlsIndexOf(int prop) {
  switch (prop) {
    case prDateLanguage: return kNlsDateLanguage;
    case prDateFormat: return kNlsDateFormat;
    case prTimeStampFormat: return kNlsTimeStampFormat;
    case prTimeStampTZFormat: return kNlsTimeStampTZFormat;
    default: return -1;
  }
}

// Gives the bit of a style in PossibleOCICallStyles. Any other style gives 0, so Connect's test
// fails and the client's default style is used instead.
std::uint16_t CallStyleBit(std::uint8_t style) {
  return style == OCI73 ? csOCI7 : style == OCI80 ? csOCI8 : 0;
}

}  // namespace

// Returns the first run of digits and dots whose dot has a digit before it, with trailing dots
// removed. For example, "Server Release 10.2.0.4.0 - Production" yields "10.2.0.4.0". A banner
// with no such dot yields an empty string.
std::string ParseServerVersion(const std::string& banner) {
  for (std::size_t dot = banner.find('.'); dot != std::string::npos; dot = banner.find('.', dot + 1)) {
    // A dot with no digit before it, as in "Ver. 9", starts no version.
    if (dot == 0 || !std::isdigit(static_cast<unsigned char>(banner[dot - 1]))) continue;
    std::size_t begin = dot;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(banner[begin - 1]))) --begin;
    std::size_t end = dot;
    while (end < banner.size() && (banner[end] == '.' || std::isdigit(static_cast<unsigned char>(banner[end])))) ++end;
    while (end > begin && banner[end - 1] == '.') --end;
    return banner.substr(begin, end - begin);
  }
  return {};
}

// NLS entries start empty and unset, so nothing is forced onto the session. They are indexed by
// the kNls constants, so the order of the names must match those constants.
TOCIConnection::TOCIConnection(TBackgroundServices background)
    : background_(std::move(background)),
      nls_{{{"NLS_DATE_LANGUAGE", {}, false},
            {"NLS_DATE_FORMAT", {}, false},
            {"NLS_TIMESTAMP_FORMAT", {}, false},
            {"NLS_TIMESTAMP_TZ_FORMAT", {}, false}}} {
  AutoCommit = true;
}

// Disconnect rethrows the first refusal only after it has released every handle, so swallowing
// that exception here leaves no handle held.
TOCIConnection::~TOCIConnection() {
  try {
    Disconnect();
  } catch (...) {
    // A destructor cannot report; Disconnect has released what it could.
  }
  internalCommand_.reset();
}

// Calls nest: Connect holds the lock while Disconnect, Check and GetServerVersion take it again.
// The same thread must therefore be able to take lock_ more than once.
void TOCIConnection::Busy() { lock_.lock(); }

void TOCIConnection::Release() { lock_.unlock(); }

// Handlers are guarded by handlerLock_ rather than the connection lock, so replacing a handler
// does not wait for a running call.
void TOCIConnection::SetErrorHandler(TOraErrorHandler handler) {
  plat::MutexLock hold(handlerLock_);
  errorHandler_ = std::move(handler);
}

void TOCIConnection::SetWarningHandler(TOraWarningHandler handler) {
  plat::MutexLock hold(handlerLock_);
  warningHandler_ = std::move(handler);
}

// The handler is copied under the lock and called after the lock is released, so a handler that
// replaces handlers does not wait on itself.
void TOCIConnection::Warn(const std::string& text) const {
  TOraWarningHandler handler;
  {
    plat::MutexLock hold(handlerLock_);
    handler = warningHandler_;
  }
  if (handler) handler(text);
}

// Before a connect, or after a disconnect, err_ is null, and the client library's shared error
// handle is used instead. GetEnvironment falls back the same way.
OCIError* TOCIConnection::GetErrorHandle() const {
  TBusy busy(*this);
  return err_ ? err_ : OciClient().hOCIError;
}

OCIEnv* TOCIConnection::GetEnvironment() const {
  TBusy busy(*this);
  return env_ ? env_ : OciClient().hOCIEnv;
}

std::uint8_t TOCIConnection::GetCallStyle() const {
  TBusy busy(*this);
  return callStyle_;
}

// This can differ from callStyle_: ConnectOCI8 lowers it to OCI73 for a server older than 8.
std::uint8_t TOCIConnection::GetCommandCallStyle() const {
  TBusy busy(*this);
  return commandCallStyle_;
}

std::uint16_t TOCIConnection::GetCharsetId() const {
  TBusy busy(*this);
  return charsetId_;
}

// Raises when no style has been chosen yet, for example while callStyle_ is still 0.
void TOCIConnection::CheckOCI() {
  TBusy busy(*this);
  if (callStyle_ != OCI73 && callStyle_ != OCI80) RaiseError(SOCINotInited);
}

void TOCIConnection::CheckOCI80() {
  TBusy busy(*this);
  if (callStyle_ != OCI80) RaiseError(SNeedOCI80);
}

// Reads the status with the connection's own logon data area and error handle. Only builds that
// report with the connection's current handles use this path.
TOraStatusInfo TOCIConnection::ReadStatus(std::uint8_t callStyle, sword status) {
  if (callStyle != OCI73 && callStyle != OCI80) CheckOCI();
  return ReadStatusOf(callStyle, status, lda_.get(), GetErrorHandle());
}

TOraStatusInfo TOCIConnection::ReadStatusOf(std::uint8_t callStyle, sword status, LdaDef* lda, OCIError* err) {
  TOraStatusInfo info;
  if (callStyle == OCI73) {
    if (status == -9) status = -1;
    const char* failedCall = LastFailedCall();  // before the text is asked for, itself a call
    // The buffer is zeroed and the library is given one byte less than its size, so the text
    // always ends in a NUL.
    char buffer[513] = {};
    oerhms(lda, static_cast<sb2>(status), reinterpret_cast<OraText*>(buffer), 512);
    info.message = TrimRight(std::string(buffer, ::strnlen(buffer, 512)));
    // The code is the absolute value of the status, so a status of -1 gives code 1.
    info.code = status < 0 ? -status : status;
    // A failure the library gives no text for says which call failed and how.
    if (info.message.empty())
      info.message = std::string(failedCall ? failedCall : "A call of the client library") + " failed with status " +
                     std::to_string(status) + "; the client library gave no error text";
  } else if (callStyle == OCI80) {
    // GetOraError fills the message from the error handle and returns the error code.
    info.code = GetOraError(status, info.message, err);
    info.message = TrimRight(info.message);
    // The code is recorded even for success with information that returns without raising.
    lastErrorCode_ = info.code;
    // Success with information is raised only when the result is wrong: a block that failed to
    // compile (24344), a value cut to fit its buffer (24345).
    if (status == OCI_SUCCESS_WITH_INFO && info.code != kCompiledWithErrors && info.code != kValueCut) return info;
  }
  // Every status that reaches this point is raised. For OCI73 that means every status passed in.
  lastErrorCode_ = info.code;
  info.raise = true;
  return info;
}

// Never returns. By default it throws EOraError. If the handler clears fail, it throws da::EAbort
// instead, so the caller still unwinds but no error is reported.
void TOCIConnection::RaiseStatus(const TOraStatusInfo& info) {
  lastErrorCode_ = info.code;
  EOraError error(info.code, info.message);
  bool fail = true;
  TOraErrorHandler handler;
  {
    plat::MutexLock hold(handlerLock_);
    handler = errorHandler_;
  }
  if (handler) handler(error, fail);
  if (fail) throw error;
  throw da::EAbort();
}

// The status is read under the connection lock and raised after this scope ends. A caller that
// already holds the lock still holds it while the handler runs.
void TOCIConnection::CheckStatus(std::uint8_t callStyle, sword status) {
  TOraStatusInfo info;
  {
    TBusy busy(*this);
    info = ReadStatus(callStyle, status);
  }
  if (info.raise) RaiseStatus(info);
}

// Plain success returns without taking any lock. Any other status, including success with
// information, goes through CheckStatus, which may return without raising.
void TOCIConnection::Check(sword status) {
  if (status == OCI_SUCCESS) return;
  CheckStatus(GetCallStyle(), status);
}

// Runs call under the connection lock. A status listed in pass is returned unread so the caller
// can handle it itself. Any other failing status is read under the lock and raised after the lock
// is released.
sword TOCIConnection::LockedCall(std::uint8_t callStyle, TFunctionRef<sword()> call,
                                 std::initializer_list<sword> pass) {
  TOraStatusInfo info;
  sword status;
  {
    TBusy busy(*this);
    status = call();
    if (status != OCI_SUCCESS && std::find(pass.begin(), pass.end(), status) == pass.end())
      info = ReadStatus(callStyle, status);
  }
  if (info.raise) RaiseStatus(info);
  return status;
}

// ---- logon and logoff ----

void TOCIConnection::Connect(const std::string&) {
  TBusy busy(*this);
  if (Connected) return;
  {
    // When ArmConnectBreak came first, a break already recorded is kept, so the connect fails at
    // its first check. Setting connecting_ lets BreakExec mark the connect as broken.
    plat::MutexLock hold(breakLock_);
    if (!connectArmed_) connectBroken_ = false;
    connectArmed_ = false;
    connecting_ = true;
  }
  // This guard clears the connect flags on every exit from Connect, whether it returns normally or
  // throws.
  struct EndOfConnect {
    TOCIConnection& c;
    ~EndOfConnect() {
      plat::MutexLock hold(c.breakLock_);
      c.connecting_ = false;
      c.connectBroken_ = false;
    }
  } endOfConnect{*this};
  // Cleared so that GetServerVersion asks the new server and not a previous one.
  serverVersion_.clear();
  if (!OciClient().OCIInited) OCIInit();
  // A chosen style is kept only if the client supports it; otherwise the client's default style is
  // used.
  if (callStyle_ == 0 || !(OciClient().PossibleOCICallStyles & CallStyleBit(callStyle_)))
    callStyle_ = OciClient().OCICallStyle;
  commandCallStyle_ = callStyle_;
  if (callStyle_ == OCI73) {
    ConnectOCI7();
  } else if (callStyle_ == OCI80) {
    ConnectOCI8();
  } else {
    // Neither style: CheckOCI raises here, so Connected is never set.
    CheckOCI();
  }
  // Connected must be set before SetUpSession, because the parameter methods do nothing while not
  // connected. It also lets Disconnect undo a failed setup, since Disconnect returns at once when
  // Connected is false.
  Connected = true;
  try {
    SetUpSession();
  } catch (...) {
    // A connect that does not complete leaves no session behind.
    try {
      Disconnect();
    } catch (const da::Exception&) {  // the failure that ended the connect is the one to report
    }
    throw;
  }
}

// Replays each NLS value the user set, then reads the session parameters if a charset is named or
// the character length is automatic. A break is checked between the steps.
void TOCIConnection::SetUpSession() {
  CheckConnectUnbroken();
  for (NlsEntry& entry : nls_) {
    if (!entry.set) continue;
    SetSessionParameter(entry.name, entry.value);
    CheckConnectUnbroken();
  }
  if (!Charset.empty() || autoCharLength_) {
    GetSessionParameters();
    CheckConnectUnbroken();
  }
  // Only for a network-only client: this sets kNetAttrConnectGoesOn back to 0, ending the bound
  // that ConnectOCI8 started.
  if (callStyle_ == OCI80 && OciClient().PossibleOCICallStyles == csOCI8) {
    ub4 over = 0;
    Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &over, 0, kNetAttrConnectGoesOn, err_));
  }
}

// The target is written under breakLock_, so BreakExec never sees it half-written. An empty target
// makes BreakExec do nothing.
void TOCIConnection::SetBreakTarget(const TBreakTarget& target) {
  plat::MutexLock hold(breakLock_);
  breakTarget_ = target;
}

// Reported through RaiseStatus, so the error handler sees the cancel like any other error.
void TOCIConnection::CheckConnectUnbroken() {
  {
    plat::MutexLock hold(breakLock_);
    if (!connectBroken_) return;
  }
  RaiseStatus({true, kUserCancel, "ORA-01013: user requested cancel of current operation"});
}

// BreakExec treats an armed connection as connecting, so a break sent before Connect starts is
// kept for that connect.
void TOCIConnection::ArmConnectBreak() {
  plat::MutexLock hold(breakLock_);
  connectArmed_ = true;
  connectBroken_ = false;
}

void TOCIConnection::ConnectOCI7() {
  if (!lda_) lda_ = std::make_unique<CdaDef>();
  // The logon data area is reused when present and is zeroed before each logon.
  std::memset(lda_.get(), 0, sizeof(CdaDef));
  hda_.assign(kHdaSize, 0);
  // Copies are made because Text needs mutable character data.
  std::string user = Username, password = Password, server = Server;
  // The target is set before the logon, so BreakExec can interrupt olog.
  SetBreakTarget({OCI73, lda_.get(), nullptr, nullptr});
  try {
    CheckConnectUnbroken();
    Check(olog(lda_.get(), hda_.data(), Text(user), -1, Text(password), -1, Text(server), -1, 0));
  } catch (...) {
    // The target is cleared before lda_ is freed, so a break never goes through a freed area.
    SetBreakTarget({});
    lda_.reset();
    hda_.clear();
    throw;
  }
  if (ThreadSafety && !IsOCI7Threaded()) OCI7Init(true);
}

void TOCIConnection::ConnectOCI8() {
  env_ = OciClient().hOCIEnv;
  OCIEnv* const env = env_;
  // Allocates a handle only when it is still null, so handles left from an earlier call are
  // reused.
  auto alloc = [this, env](auto*& handle, ub4 type) {
    if (handle) return;
    void* h = nullptr;
    Check(OCIHandleAlloc(env, &h, type, 0, nullptr));
    handle = static_cast<std::remove_reference_t<decltype(handle)>>(h);
  };
  alloc(err_, OCI_HTYPE_ERROR);
  alloc(svc_, OCI_HTYPE_SVCCTX);
  alloc(server_, OCI_HTYPE_SERVER);
  alloc(session_, OCI_HTYPE_SESSION);
  // The break target is set before the attach and logon, so both can be broken.
  SetBreakTarget({OCI80, nullptr, svc_, err_});

  // Records whether the server attach succeeded, so the cleanup detaches only in that case.
  bool attached = false;
  try {
    CheckConnectUnbroken();
    std::string server = Server;
    Check(OCIServerAttach(server_, err_, Text(server), static_cast<sb4>(server.size()), OCI_DEFAULT));
    attached = true;
    const bool installedClient = OciClient().PossibleOCICallStyles & csOCI7;
    if (installedClient) {
      std::string name = InternalName;
      Check(OCIAttrSet(server_, OCI_HTYPE_SERVER, Text(name), static_cast<ub4>(name.size()), OCI_ATTR_INTERNAL_NAME, err_));
    }
    Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, server_, 0, OCI_ATTR_SERVER, err_));
    // Without a user name the session begins with external credentials; with one, it uses the user
    // name and password set on the session handle.
    ub4 credentials = OCI_CRED_EXT;
    if (!Username.empty()) {
      std::string user = Username, password = Password;
      Check(OCIAttrSet(session_, OCI_HTYPE_SESSION, Text(user), static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, err_));
      Check(OCIAttrSet(session_, OCI_HTYPE_SESSION, Text(password), static_cast<ub4>(password.size()),
                       OCI_ATTR_PASSWORD, err_));
      credentials = OCI_CRED_RDBMS;
    }
    if (OciClient().PossibleOCICallStyles == csOCI8) {
      // The network client bounds its own waits, the session's set-up after the logon within the
      // connect's bound (SetUpSession ends it); a client library has its own settings.
      ub4 connectMs = static_cast<ub4>(ConnectTimeoutMs), receiveMs = static_cast<ub4>(ReceiveTimeoutMs), goesOn = 1;
      Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &connectMs, 0, kNetAttrConnectTimeout, err_));
      Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &receiveMs, 0, kNetAttrReceiveTimeout, err_));
      Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &goesOn, 0, kNetAttrConnectGoesOn, err_));
    }
    const ub4 mode = ConnectMode == cmSysOper ? OCI_SYSOPER : ConnectMode == cmSysDBA ? OCI_SYSDBA : OCI_DEFAULT;
    Check(OCISessionBegin(svc_, err_, session_, credentials, mode));
    // The session is tied to the service context only after it has begun.
    Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, session_, 0, OCI_ATTR_SESSION, err_));
    CheckConnectUnbroken();
    if (installedClient) {
      // A server before 8 runs the commands through the old interface.
      const std::string version = GetServerVersion();
      // For example, a server reporting "7.3.4" compares below "8", so its commands use OCI73.
      if (!version.empty() && CompareVersions(version, "8") < 0) commandCallStyle_ = OCI73;
    } else if (charsetId_ != 0) {
      Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &charsetId_, 0, OCI_ATTR_CHARSET_ID, err_));
    }
  } catch (...) {
    // The error is already read; what is given back here cannot change it.
    if (attached) OCIServerDetach(server_, err_, OCI_DEFAULT);
    FreeOCI8Handles();
    throw;
  }
}

// The break target is cleared before any handle is freed. env_ is only forgotten, not freed,
// because ConnectOCI8 takes it from the client. lda_ is dropped only when GetLDA created it from
// the service context.
void TOCIConnection::FreeOCI8Handles() {
  SetBreakTarget({});
  if (session_) OCIHandleFree(session_, OCI_HTYPE_SESSION);
  if (server_) OCIHandleFree(server_, OCI_HTYPE_SERVER);
  if (svc_) OCIHandleFree(svc_, OCI_HTYPE_SVCCTX);
  if (err_) OCIHandleFree(err_, OCI_HTYPE_ERROR);
  session_ = nullptr;
  server_ = nullptr;
  svc_ = nullptr;
  err_ = nullptr;
  env_ = nullptr;
  if (ldaFromSvcCtx_) lda_.reset();
  ldaFromSvcCtx_ = false;
}

void TOCIConnection::Disconnect() {
  TBusy busy(*this);
  if (!Connected) return;
  // Everything is given back and the connection counts as closed even when the server refuses
  // to end the session; the first refusal is raised afterwards.
  std::exception_ptr firstError;
  // A break in progress ends before the handles it breaks through go.
  SetBreakTarget({});
  // Each step is handed the handles as they are when it starts: a failure's error handler may
  // disconnect the session again meanwhile (a fatal error), which gives them back.
  auto attempt = [&](auto&& step, auto... handles) {
    try {
      step(handles...);
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  };
  // The logon data area and host area are dropped even when the logoff fails.
  if (callStyle_ == OCI73) {
    attempt([this](LdaDef* lda) { Check(ologof(lda)); }, lda_.get());
    lda_.reset();
    hda_.clear();
  } else {
    // Ending the session and detaching from the server are each attempted even if the step before
    // failed.
    attempt([this](OCISvcCtx* svc, OCIError* err, OCISession* session) { Check(OCISessionEnd(svc, err, session, OCI_DEFAULT)); },
            svc_, err_, session_);
    attempt([this](OCIServer* server, OCIError* err) { Check(OCIServerDetach(server, err, OCI_DEFAULT)); }, server_, err_);
    bool freed = false;
    sword status = OCI_SUCCESS;
    attempt(
        [&](OCISession* session, OCIServer* server, OCISvcCtx* svc) {
          // Frees each handle that is not null and keeps the first status that is not success.
          for (auto [handle, type] : {std::pair<void*, ub4>{session, OCI_HTYPE_SESSION},
                                      std::pair<void*, ub4>{server, OCI_HTYPE_SERVER},
                                      std::pair<void*, ub4>{svc, OCI_HTYPE_SVCCTX}}) {
            if (!handle) continue;
            sword s = OCIHandleFree(handle, type);
            if (status == OCI_SUCCESS) status = s;
          }
          freed = true;
        },
        session_, server_, svc_);
    // If a free threw, the pointers are kept. Otherwise they are cleared before the free status is
    // raised, so nothing is freed twice.
    if (freed) {
      session_ = nullptr;
      server_ = nullptr;
      svc_ = nullptr;
      attempt([this, status] { Check(status); });
    }
    // The error handle goes last because the earlier steps report through it.
    if (err_) OCIHandleFree(err_, OCI_HTYPE_ERROR);
    err_ = nullptr;
    env_ = nullptr;
    if (ldaFromSvcCtx_) lda_.reset();
    ldaFromSvcCtx_ = false;
  }
  Connected = false;
  serverVersion_.clear();
  maxStringSize_ = 0;
  charsetId_ = 0;
  // An automatic character length is reset to 0 so that it is read again from the next session.
  if (autoCharLength_) CharLength = 0;
  // Values read from the old session are forgotten. Values the user set are kept for SetUpSession
  // to replay.
  for (NlsEntry& entry : nls_)
    if (!entry.set) entry.value.clear();
  // Rethrown only after all state is reset, so the connection counts as closed even when this
  // throws.
  if (firstError) std::rethrow_exception(firstError);
}

// Does nothing when not connected. The handles are copied under the lock and then used by the
// call.
void TOCIConnection::Commit() {
  TBusy busy(*this);
  if (!Connected) return;
  if (callStyle_ == OCI73) {
    LdaDef* const lda = lda_.get();
    LockedCall(OCI73, [lda] { return ocom(lda); });
  } else {
    OCISvcCtx* const svc = svc_;
    OCIError* const err = err_;
    LockedCall(callStyle_, [svc, err] { return OCITransCommit(svc, err, OCI_DEFAULT); });
  }
}

void TOCIConnection::Rollback() {
  TBusy busy(*this);
  if (!Connected) return;
  if (callStyle_ == OCI73) {
    LdaDef* const lda = lda_.get();
    LockedCall(OCI73, [lda] { return orol(lda); });
  } else {
    OCISvcCtx* const svc = svc_;
    OCIError* const err = err_;
    LockedCall(callStyle_, [svc, err] { return OCITransRollback(svc, err, OCI_DEFAULT); });
  }
}

// Runs on another thread and takes only breakLock_, never the connection lock.
void TOCIConnection::BreakExec() {
  TOraStatusInfo info;
  {
    plat::MutexLock hold(breakLock_);
    const bool connecting = connecting_ || connectArmed_;
    // During a connect the break is recorded, so the next CheckConnectUnbroken raises code 1013.
    if (connecting) connectBroken_ = true;
    const TBreakTarget target = breakTarget_;
    if (!target.lda && !target.svc) return;
    const sword status = target.style == OCI73 ? obreak(target.lda) : OCIBreak(target.svc, target.err);
    // The connect reports what the break did to it.
    if (connecting || status == OCI_SUCCESS) return;
    // Read from the handles the break went through while the break lock keeps them: the
    // connection's own may be given back meanwhile by its thread (the break never waits for the
    // connection lock, which the call it interrupts holds).
    info = ReadStatusOf(target.style, status, target.lda, target.err);
  }
  if (info.raise) RaiseStatus(info);
}

// Disconnect chooses which handles to release from callStyle_, so it must run before the style
// changes. Setting the current style again does nothing.
void TOCIConnection::SetCallStyle(std::uint8_t style) {
  TBusy busy(*this);
  if (style == callStyle_) return;
  Disconnect();
  callStyle_ = style;
}

// The caller owns the new command, which is bound to this connection.
std::unique_ptr<da::TVtCommand> TOCIConnection::CreateCommand() {
  auto command = std::make_unique<TOCICommand>();
  command->SetConnection(this);
  return command;
}

std::unique_ptr<da::TVtRecordSet> TOCIConnection::CreateRecordSet() {
  auto recordSet = std::make_unique<TOCIRecordSet>();
  recordSet->SetConnection(this);
  return recordSet;
}

// Created once and shared by GetServerVersion, SetSessionParameter and GetSessionParameters. Each
// use replaces its SQL.
TOCICommand* TOCIConnection::GetInternalCommand() {
  TBusy busy(*this);
  if (!internalCommand_) {
    internalCommand_ = std::make_unique<TOCICommand>();
    internalCommand_->SetConnection(this);
  }
  return internalCommand_.get();
}

// For OCI80 a zeroed area is made once and marked so that a disconnect frees it. It is refreshed
// from the service context on every call. With no style chosen, CheckOCI raises.
LdaDef* TOCIConnection::GetLDA() {
  TBusy busy(*this);
  if (callStyle_ == OCI73) return lda_.get();
  if (callStyle_ == OCI80) {
    if (!lda_) {
      lda_ = std::make_unique<CdaDef>();
      std::memset(lda_.get(), 0, sizeof(CdaDef));
      ldaFromSvcCtx_ = true;
    }
    Check(OCISvcCtxToLda(svc_, err_, lda_.get()));
    return lda_.get();
  }
  CheckOCI();
  return nullptr;
}

OCISvcCtx* TOCIConnection::GetSvcCtx() {
  TBusy busy(*this);
  CheckOCI80();
  return svc_;
}

// ---- server version, string sizes, session settings ----

std::string TOCIConnection::GetServerVersion() {
  TBusy busy(*this);
  // The client version plus " Lite" is returned without being cached.
  if (OciClient().OracleLite) return OciClient().OCIClientVersion + " Lite";
  if (!serverVersion_.empty()) return serverVersion_;
  // Clients that support csOCI7 ask the service context for the banner and parse it. Otherwise a
  // PL/SQL block reads the version into a 65-character output parameter.
  if (callStyle_ != OCI73 && (OciClient().PossibleOCICallStyles & csOCI7)) {
    char buffer[256] = {};
    // The zeroed buffer is one byte larger than the length passed, so the banner always ends in a
    // NUL.
    Check(OCIServerVersion(svc_, err_, reinterpret_cast<OraText*>(buffer), 255, OCI_HTYPE_SVCCTX));
    serverVersion_ = ParseServerVersion(std::string(buffer, ::strnlen(buffer, 255)));
  } else {
    TOCICommand* command = GetInternalCommand();
    command->SetSQL(
        "begin SELECT Version INTO :Result FROM SYS.PRODUCT_COMPONENT_VERSION WHERE Upper(Product) LIKE '%ORACLE%'; "
        "end;");
    TOraParamDesc* result = command->GetOraParam(0);
    result->SetDataType(da::dtString);
    result->SetParamType(da::ptOutput);
    result->SetSize(65);
    command->Execute(1);
    serverVersion_ = result->GetItemAsString(1);
  }
  return serverVersion_;
}

// The default is 2000, raised to 4000 for a server at version 8 or higher, or of unknown version.
// The result is divided by CharLength; for example, 4000 with CharLength 3 gives 1333. While not
// connected this returns the cached value, which is 0 after a disconnect.
std::uint16_t TOCIConnection::GetMaxStringSize() {
  TBusy busy(*this);
  if (!Connected || maxStringSize_ != 0) return maxStringSize_;
  std::uint16_t size = 2000;
  if (callStyle_ != OCI73) {
    if (OciClient().PossibleOCICallStyles & csOCI7) {
      const std::string version = GetServerVersion();
      if (version.empty() || CompareVersions(version, "8") >= 0) size = 4000;
    } else {
      // The network client answers "Oracle7" for servers before 8.0.1, "Oracle8" otherwise.
      char buffer[9] = {};
      Check(OCIServerVersion(svc_, err_, reinterpret_cast<OraText*>(buffer), 8, OCI_HTYPE_SVCCTX));
      // Index 6 is the '7' in "Oracle7". The buffer holds 9 bytes while 8 are passed, so the
      // answer ends in a NUL.
      if (buffer[6] != '7') size = 4000;
    }
  }
  if (CharLength != 0) size = static_cast<std::uint16_t>(size / CharLength);
  maxStringSize_ = size;
  return size;
}

// Doubles each single quote, so O'Brien is sent as 'O''Brien'. The name is inserted as given. When
// not connected nothing is sent.
void TOCIConnection::SetSessionParameter(const std::string& name, const std::string& value) {
  if (!Connected) return;
  std::string quoted;
  for (char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  TOCICommand* command = GetInternalCommand();
  command->SetSQL("ALTER SESSION SET " + name + "=" + "'" + quoted + "'");
  command->Execute(1);
}

// An empty text marks the entry unset, so the next session keeps its own default. A new non-empty
// value is applied at once when connected. A bad index throws from at.
void TOCIConnection::SetNlsParameter(int index, const std::string& text) {
  TBusy busy(*this);
  NlsEntry& entry = nls_.at(static_cast<std::size_t>(index));
  if (text == entry.value) return;
  entry.value = text;
  entry.set = !text.empty();
  if (entry.set) SetSessionParameter(entry.name, text);
}

// An empty value triggers a session read, which returns at once when not connected, so the result
// then stays empty.
std::string TOCIConnection::GetNlsParameter(int index) {
  TBusy busy(*this);
  NlsEntry& entry = nls_.at(static_cast<std::size_t>(index));
  if (entry.value.empty()) GetSessionParameters();
  return entry.value;
}

void TOCIConnection::GetSessionParameters() {
  TBusy busy(*this);
  if (!Connected || OciClient().OracleLite) return;
  TOCICommand* command = GetInternalCommand();
  charsetId_ = 0;
  // Timestamp formats are read, and the charset is looked up, only for a server newer than 8.
  const bool after8 = CompareVersions(GetServerVersion(), "8") > 0;
  const bool queryCharset = !Charset.empty() && after8;
  std::string sql =
      "declare  cursor NlsParamsCursor is    SELECT * FROM nls_session_parameters;begin  SELECT "
      "Nvl(Lengthb(Chr(65536)), Nvl(Lengthb(Chr(65536)), 1))    INTO :CharLength FROM dual;  for NlsRecord in "
      "NlsParamsCursor loop    if NlsRecord.parameter = 'NLS_DATE_LANGUAGE' then      :NlsDateLanguage := "
      "NlsRecord.value;    elsif NlsRecord.parameter = 'NLS_DATE_FORMAT' then      :NlsDateFormat := "
      "NlsRecord.value;";
  if (after8) {
    sql += "    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_FORMAT' then      :NlsTimeStampFormat := NlsRecord.value;"
           "    elsif NlsRecord.parameter = 'NLS_TIMESTAMP_TZ_FORMAT' then      :NlsTimeStampTZFormat := "
           "NlsRecord.value;";
  }
  sql += "    end if;  end loop;";
  if (queryCharset) sql += "  SELECT NLS_CHARSET_ID(:Charset) INTO :CharsetId FROM dual;";
  sql += "end;";
  command->SetSQL(sql);

  // Looks up a bound parameter by its name and returns nullptr when no parameter has that name.
  auto param = [command](const char* name) -> TOraParamDesc* {
    for (int i = 0; i < command->GetParamCount(); ++i) {
      TOraParamDesc* p = command->GetOraParam(i);
      if (p->GetName() == name) return p;
    }
    return nullptr;
  };
  // Every parameter defaults to a 41-character string output. The character length and charset id
  // are then changed to integers, and the charset name to an input.
  for (int i = 0; i < command->GetParamCount(); ++i) {
    TOraParamDesc* p = command->GetOraParam(i);
    p->SetDataType(da::dtString);
    p->SetParamType(da::ptOutput);
    p->SetSize(41);
  }
  param("CharLength")->SetDataType(da::dtInt32);
  if (queryCharset) {
    TOraParamDesc* charset = param("Charset");
    charset->SetParamType(da::ptInput);
    charset->SetValue(da::Variant(Charset));
    param("CharsetId")->SetDataType(da::dtInt32);
  }
  command->Execute(1);

  TOraParamDesc* charLength = param("CharLength");
  // A null result gives 1, and other results are clamped to 1..65535; for example, 0 becomes 1.
  CharLength = charLength->GetNull() ? 1 : static_cast<std::uint16_t>(std::clamp(charLength->GetItemAsInteger(1), 1, 65535));
  nls_[kNlsDateLanguage].value = param("NlsDateLanguage")->GetItemAsString(1);
  nls_[kNlsDateFormat].value = param("NlsDateFormat")->GetItemAsString(1);
  if (after8) {
    nls_[kNlsTimeStampFormat].value = param("NlsTimeStampFormat")->GetItemAsString(1);
    nls_[kNlsTimeStampTZFormat].value = param("NlsTimeStampTZFormat")->GetItemAsString(1);
  }
  if (queryCharset) {
    TOraParamDesc* id = param("CharsetId");
    // A charset name the server does not know makes the id null, which is raised as an error.
    if (id->GetNull()) RaiseError("Cannot find charset " + Charset);
    charsetId_ = static_cast<std::uint16_t>(id->GetItemAsInteger(1));
  }
  // On a network-only client the id is set on the service context even when it is 0, because it
  // was reset to 0 above.
  if (OciClient().PossibleOCICallStyles == csOCI8)
    Check(OCIAttrSet(svc_, OCI_HTYPE_SVCCTX, &charsetId_, 0, OCI_ATTR_CHARSET_ID, err_));
}

// ---- properties ----

bool TOCIConnection::SetProp(int id, const da::TPropValue& value) {
  TBusy busy(*this);
  // The NLS property ids are handled before the switch.
  if (int index = NlsIndexOf(id); index >= 0) {
    SetNlsParameter(index, value.AsString());
    return true;
  }
  switch (id) {
    case prThreadSafety: ThreadSafety = value.AsBoolean(); return true;
    case prConnectMode: ConnectMode = static_cast<TConnectMode>(value.AsInteger()); return true;
    case prEnableIntegers: EnableIntegers = value.AsBoolean(); return true;
    case prInternalName: InternalName = value.AsString(); return true;
    // The connect timeout is at least 1 ms, and the receive timeout at least 0.
    case prConnectTimeout: ConnectTimeoutMs = std::max(value.AsInteger(), 1); return true;
    case prReceiveTimeout: ReceiveTimeoutMs = std::max(value.AsInteger(), 0); return true;
    case prCharLength: {
      const auto n = static_cast<std::uint16_t>(std::clamp(value.AsInteger(), 0, 65535));
      // CharLength 0 means automatic. Changing from automatic to a fixed value applies even when
      // that value equals the length already read: automatic mode with 3 read, set to 3, becomes a
      // fixed 3. The cached maximum string size is cleared so it is computed again.
      if ((autoCharLength_ && n != 0) || n != CharLength) {
        CharLength = n;
        maxStringSize_ = 0;
        autoCharLength_ = n == 0;
        if (n == 0) GetSessionParameters();
      }
      return true;
    }
    case prCharset: {
      std::string text = value.AsString();
      if (text != Charset) {
        Charset = text;
        // A new charset name is looked up at once; while not connected this waits for the next
        // connect.
        GetSessionParameters();
      }
      return true;
    }
    default: return da::TVtConnection::SetProp(id, value);
  }
}

bool TOCIConnection::GetProp(int id, da::TPropValue& value) {
  TBusy busy(*this);
  if (int index = NlsIndexOf(id); index >= 0) {
    value = da::Variant(GetNlsParameter(index));
    return true;
  }
  switch (id) {
    case prMaxStringSize: value = da::Variant(static_cast<std::int32_t>(GetMaxStringSize())); return true;
    case prCharLength:
      // An automatic length not yet read is read from the session first.
      if (CharLength == 0) GetSessionParameters();
      value = da::Variant(static_cast<std::int32_t>(CharLength));
      return true;
    case prCharset: value = da::Variant(Charset); return true;
    case prConnectTimeout: value = da::Variant(static_cast<std::int32_t>(ConnectTimeoutMs)); return true;
    case prReceiveTimeout: value = da::Variant(static_cast<std::int32_t>(ReceiveTimeoutMs)); return true;
    default: return da::TVtConnection::GetProp(id, value);
  }
}

bool TOCIConnection::SetEventProp(int id, da::TEventMethod method) {
  // Only prOnError is handled here. An empty method removes the error handler, so errors are
  // thrown again.
  if (id != prOnError) return da::TVtConnection::SetEventProp(id, std::move(method));
  if (!method.Empty()) {
    SetErrorHandler([proc = method.As<da::TErrorProc>(id)](EOraError& error, bool& fail) { proc(error, fail); });
  } else {
    SetErrorHandler(nullptr);
  }
  return true;
}

}  // namespace ora
