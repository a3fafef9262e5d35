// Server attach, sessions, the version banner, break and transactions of the handle interface.
#include "tools/fakeoci/FakeOci.h"

using namespace fakeoci;

namespace {

// The server session behind a service context, found under the engine lock.
ServerSession* SessionOf(const void* svchp) {
  // The engine lock is recursive, so callers that already hold it can still use this helper.
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
  // Null when the pointer is not a live service context or when that context has no live session.
  return svc ? svc->Live() : nullptr;
}

}  // namespace

FAKEOCI_OCI8 sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblinkLen, ub4 mode) {
  const std::string link = TextArg(dblink, dblinkLen);
  // Enter runs before the engine lock is taken; when it returns an error, that error goes to errhp
  // and the server handle is left untouched.
  if (auto e = Enter("OCIServerAttach", "dblink=" + link + " mode=" + std::to_string(mode))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* server = Live<ServerHandle>(srvhp, OCI_HTYPE_SERVER);
  // A stale or wrong-typed handle returns OCI_INVALID_HANDLE without writing anything to errhp.
  if (!server) return OCI_INVALID_HANDLE;
  // Attaching an already attached server only replaces the stored link.
  server->dblink = link;
  server->attached = true;
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) {
  if (auto e = Enter("OCIServerDetach", "mode=" + std::to_string(mode))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* server = Live<ServerHandle>(srvhp, OCI_HTYPE_SERVER);
  if (!server) return OCI_INVALID_HANDLE;
  // Detaching a server that is not attached fails with 24327 and changes nothing.
  if (!server->attached) return Fail(errhp, Error(24327, "need explicit attach before authenticating a user"));
  server->attached = false;
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  ServerSession* logon = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    if (auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX)) logon = &svc->logon;
  }
  if (auto e = Enter("OCISessionBegin", "cred=" + std::to_string(credt) + " mode=" + std::to_string(mode), logon))
    return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  // The handles are looked up again because the lock was released while Enter ran.
  auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
  auto* session = Live<SessionHandle>(usrhp, OCI_HTYPE_SESSION);
  if (!svc || !session) return OCI_INVALID_HANDLE;
  // The checks run in this order: attachment, then credentials, then an existing session. For
  // example, an attached server with OCI_CRED_RDBMS and an empty user fails with 1017.
  if (!svc->server || !svc->server->attached) return Fail(errhp, Error(24327, "need explicit attach before authenticating a user"));
  if (credt == OCI_CRED_RDBMS && session->user.empty()) return Fail(errhp, Error(1017));
  if (session->live) return Fail(errhp, Error(24309, "already connected to a server"));
  // External credentials always get the fixed user name, whatever session->user holds.
  session->live = NewSession(credt == OCI_CRED_EXT ? std::string("OPS$EXTERNAL") : session->user);
  // OCISessionEnd falls back to this session when it is called with a null usrhp.
  svc->session = session;
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) {
  if (auto e = Enter("OCISessionEnd", "mode=" + std::to_string(mode))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
  // A null usrhp ends the session that the service context holds.
  auto* session = usrhp ? Live<SessionHandle>(usrhp, OCI_HTYPE_SESSION) : (svc ? svc->session : nullptr);
  if (!svc || !session) return OCI_INVALID_HANDLE;
  if (!session->live) return Fail(errhp, Error(1012));
  RollbackWork();  // a session ended without commit loses its work
  EndSession(session->live);
  // Clearing live lets OCISessionBegin start this handle again, while svc->session keeps pointing
  // at it.
  session->live = nullptr;
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCIServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  if (auto e = Enter("OCIServerVersion", "htype=" + std::to_string(hndltype))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  Handle* h = FindHandle(hndlp);
  // The caller's hndltype must match the handle's real type.
  if (!h || h->type != hndltype) return OCI_INVALID_HANDLE;
  // Only a service context or a server resolves to a server; any other type gives null and so
  // error 3114.
  const ServerHandle* server = hndltype == OCI_HTYPE_SVCCTX ? static_cast<SvcCtxHandle*>(h)->server
                               : hndltype == OCI_HTYPE_SERVER ? static_cast<ServerHandle*>(h)
                                                              : nullptr;
  if (!server || !server->attached) return Fail(errhp, Error(3114));
  CopyOut(Setting("banner"), bufp, bufsz);
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCIBreak(void* hndlp, OCIError* errhp) {
  if (auto e = Enter("OCIBreak", "")) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  Handle* h = FindHandle(hndlp);
  if (!h || (h->type != OCI_HTYPE_SVCCTX && h->type != OCI_HTYPE_SERVER)) return OCI_INVALID_HANDLE;
  if (h->type == OCI_HTYPE_SVCCTX) {
    auto* svc = static_cast<SvcCtxHandle*>(h);
    // The break reaches the live session, or the logon session when none is live; a server handle
    // is accepted and does nothing.
    BreakSession(svc->Live() ? svc->Live() : &svc->logon);
  }
  return OCI_SUCCESS;
}

FAKEOCI_OCI8 sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  // SessionOf takes and releases its own lock before Enter runs.
  if (auto e = Enter("OCITransCommit", "flags=" + std::to_string(flags), SessionOf(svchp))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc) return OCI_INVALID_HANDLE;
  // Without a live session the commit fails with 1012 and CommitWork is never called.
  if (!svc->Live()) return Fail(errhp, Error(1012));
  return Result(errhp, CommitWork());
}

FAKEOCI_OCI8 sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  if (auto e = Enter("OCITransRollback", "flags=" + std::to_string(flags), SessionOf(svchp))) return Fail(errhp, *e);
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  auto* svc = Live<SvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc) return OCI_INVALID_HANDLE;
  if (!svc->Live()) return Fail(errhp, Error(1012));
  // As with commit, the work is rolled back only when a session is live.
  return Result(errhp, RollbackWork());
}
