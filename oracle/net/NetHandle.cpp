/*
 * Attribute handling of the network handle classes and the service context's life. The base
 * TNetHandle refuses every attribute get, attribute set and parameter get, and each derived handle
 * overrides only what it holds. A session handle collects the user name and password and a server
 * handle the server text; the service context is given both handles through AttrSet and copies
 * their values into its own TNetSession at Logon. The context owns that session and tells its
 * statements when it is destroyed.
 */
#include "oracle/net/NetHandle.h"

#include <algorithm>
#include <cstring>

#include "oracle/net/NetCallInterface.h"
#include "oracle/net/NetStatementHandle.h"
#include "oracle/net/OraCrypt.h"
#include "oracle/net/NetText.h"

namespace ora {

sword TNetHandle::AttrGet(ub4, void*, ub4*) { return OCI_INVALID_HANDLE; }

sword TNetHandle::AttrSet(ub4, void*, ub4, TNetError*) { return OCI_INVALID_HANDLE; }

sword TNetHandle::ParamGet(ub4, TNetHandle*&, TNetError*) { return OCI_INVALID_HANDLE; }

// Both values are taken with the length given, not up to a zero byte; any other attribute is
// refused.
sword TNetSessionHandle::AttrSet(ub4 attribute, void* value, ub4 size, TNetError*) {
  switch (attribute) {
    case OCI_ATTR_USERNAME: UserName = TextOfLength(static_cast<const char*>(value), size); return OCI_SUCCESS;
    case OCI_ATTR_PASSWORD: Password = TextOfLength(static_cast<const char*>(value), size); return OCI_SUCCESS;
    default: return OCI_INVALID_HANDLE;
  }
}

TNetServiceContext::TNetServiceContext(void* owner) : TNetHandle(owner), session_(std::make_unique<TNetSession>()) {}

TNetServiceContext::~TNetServiceContext() {
  // Statements may outlive their context (a command freed after its connection): they must not
  // reach for the session once it is gone.
  const std::set<TNetStatement*> statements = std::move(statements_);
  // The loop walks the set moved out of statements_, so no change made to statements_ while the
  // statements are told can disturb it.
  for (TNetStatement* statement : statements) statement->ContextGone();
}

// The environment attribute hands back the owner the context was allocated with.
sword TNetServiceContext::AttrGet(ub4 attribute, void* value, ub4*) {
  if (attribute != kNetAttrEnvironment || !value) return OCI_INVALID_HANDLE;
  *static_cast<void**>(value) = Owner();
  return OCI_SUCCESS;
}

sword TNetServiceContext::AttrSet(ub4 attribute, void* value, ub4, TNetError* error) {
  switch (attribute) {
    case OCI_ATTR_SERVER:
      server_ = NetHandleAs<TNetServerHandle>(value);
      // A null value clears the server and succeeds; a value that is not a server handle also
      // leaves it null but is refused.
      return server_ || !value ? OCI_SUCCESS : OCI_INVALID_HANDLE;
    case OCI_ATTR_SESSION:
      sessionHandle_ = NetHandleAs<TNetSessionHandle>(value);
      return sessionHandle_ || !value ? OCI_SUCCESS : OCI_INVALID_HANDLE;
    case kNetAttrConnectTimeout:
    case kNetAttrReceiveTimeout: {
      if (!value) return OCI_INVALID_HANDLE;
      ub4 ms;
      std::memcpy(&ms, value, sizeof ms);
      // Values above the int range are capped: 0xFFFFFFFF becomes 2147483647. A connect timeout of
      // 0 falls back to the default; a receive timeout of 0 is kept and means no bound.
      const int bounded = int(std::min<ub4>(ms, 0x7FFFFFFF));
      if (attribute == kNetAttrConnectTimeout) session_->ConnectTimeoutMs = bounded > 0 ? bounded : TNetSession::kDefaultConnectTimeoutMs;
      else session_->ReceiveTimeoutMs = bounded;
      return OCI_SUCCESS;
    }
    case kNetAttrConnectGoesOn: {
      if (!value) return OCI_INVALID_HANDLE;
      ub4 on;
      std::memcpy(&on, value, sizeof on);
      if (on) {
        session_->ConnectGoesOn = true;
      } else {
        session_->EndConnect();
      }
      return OCI_SUCCESS;
    }
    case OCI_ATTR_CHARSET_ID: {
      if (!value) return OCI_INVALID_HANDLE;
      ub2 id;
      std::memcpy(&id, value, sizeof id);
      // With a null error handle the outcome goes to a local error that is dropped.
      TNetError ignored;
      return session_->SetClientCharset(id, error ? *error : ignored);
    }
    default:
      return OCI_INVALID_HANDLE;
  }
}

int TNetServiceContext::Logon(TNetError& error) {
  // Both handles must have been set through AttrSet before the logon.
  if (!server_ || !sessionHandle_) return OCI_INVALID_HANDLE;
  session_->ServerText = server_->ServerText;
  session_->UserName = sessionHandle_->UserName;
  session_->Password = sessionHandle_->Password;
  WipeText(sessionHandle_->Password);  // the session wipes its copy once the logon is over
  return session_->Logon(error);
}

sword TNetLobLocator::AttrSet(ub4 attribute, void* value, ub4, TNetError*) {
  if (attribute != kNetAttrLobEmpty) return OCI_INVALID_HANDLE;
  ub4 empty = 0;
  // A null value leaves the locator marked not empty.
  if (value) std::memcpy(&empty, value, sizeof empty);
  Lob.empty = empty != 0;
  return OCI_SUCCESS;
}

}  // namespace ora
