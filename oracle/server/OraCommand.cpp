/*
 * Runs Oracle SQL through a command object, using either the OCI 7.3 call style (a CdaDef cursor
 * area) or the OCI 8 statement-handle style, taken from the connection or from the current cursor.
 * Execute runs DoExecute inline or on a worker thread. DoExecute prepares for that one run when
 * needed, binds parameters and calls InternalExecute, which picks the execute mode, runs Exec,
 * moves pieces, reads the ROWID and commits. The cursor state gates every step: Prepare and
 * Unprepare move it between inactive and prepared, and Exec moves it through executing to
 * executed. The function code, rows processed and error offset are read under TCommandLock because
 * a worker thread may be writing them.
 */
#include "oracle/server/OraCommand.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dataaccess/DAErrors.h"
#include "oracle/client/OraCall.h"
#include "oracle/server/OraConnection.h"
#include "oracle/OraConsts.h"
#include "oracle/OraParser.h"
#include "oracle/OraProps.h"
#include "oracle/values/OraRowId.h"
#include "oracle/server/OraWorker.h"

namespace ora {

namespace {

// Maps an OCI statement type to the command's function code. Types not listed give 0, which Exec
// later replaces with the code the server reports after execution.
std::uint16_t FunctionCodeOf(ub2 statementType) {
  switch (statementType) {
    case OCI_STMT_SELECT: return fcSelect;
    case OCI_STMT_UPDATE: return fcUpdate;
    case OCI_STMT_DELETE: return fcDelete;
    case OCI_STMT_INSERT: return fcInsert;
    case OCI_STMT_BEGIN:
    case OCI_STMT_DECLARE: return fcPLSQL;
    case 14:
    case 15: return fcExplain;
    default: return 0;
  }
}

// Every byte up to and including the space counts as blank, control characters too; the unsigned
// cast keeps bytes of 128 and above from being treated as blank.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::size_t LeadingBlanks(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  return i;
}

// Removes blanks from both ends; an all-blank or empty string gives an empty result.
std::string Trim(const std::string& s) {
  std::size_t begin = LeadingBlanks(s), end = s.size();
  while (end > begin && Blank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

}  // namespace

// Turns CR and CRLF outside string literals into a single LF, tracking string, line-comment and
// block-comment state so that a CR ends a line comment just as an LF does. CRs inside a string
// literal are kept as they are. If offset is not -1, it names a position in the output: conversion
// stops there and offset becomes the matching source index, or n if the output never gets that
// far. Example: "a\r\nb" with offset 2 skips the CR, emits "a\n", and on reaching 'b' sets offset
// to 3.
std::string ConvertSQLLineBreaks(const std::string& text, int& offset) {
  std::string out;
  out.reserve(text.size());
  // Appends one character made by source character i; false once the offset asked for is reached.
  auto put = [&](char c, std::size_t i) {
    if (offset != -1 && static_cast<int>(out.size()) == offset) {
      offset = static_cast<int>(i);
      return false;
    }
    out += c;
    return true;
  };
  bool inString = false, inLine = false, inBlock = false;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if (!inString && c == '\r') {
      if (next == '\n') continue;  // the line feed that follows stands for both
      if (!put('\n', i)) return out;
      inLine = false;  // the server sees a line feed: a line comment ends here
    } else if (inLine) {
      if (!put(c, i)) return out;
      if (c == '\n') inLine = false;
    } else if (inBlock) {
      if (!put(c, i)) return out;
      if (c == '*' && next == '/') {
        if (!put(next, i + 1)) return out;
        ++i;
        inBlock = false;
      }
    } else if (inString) {
      if (!put(c, i)) return out;
      // A doubled quote closes the string here and reopens it on the next character, so '' inside
      // a literal keeps the state right.
      if (c == '\'') inString = false;
    } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
      (c == '-' ? inLine : inBlock) = true;
      if (!put(c, i) || !put(next, i + 1)) return out;
      ++i;
    } else {
      if (c == '\'') inString = true;
      if (!put(c, i)) return out;
    }
  }
  if (offset != -1) offset = static_cast<int>(n);
  return out;
}

// The command starts on its own cursor with the client's global call style; Prepare or SetCursor
// replace that style later.
TOCICommand::TOCICommand() : ownCursor_(new TOraCursor()), cursor_(ownCursor_), callStyle_(OciClient().OCICallStyle) {
  AutoCommit = true;
}

// A running worker is stopped rather than unprepared, because the worker may still be using the
// cursor.
TOCICommand::~TOCICommand() {
  try {
    if (worker_) {
      StopThread(connection_, *worker_, true);
      worker_.reset();
    } else if (GetCursorState() != csInactive) {
      Unprepare();
    }
  } catch (...) {
    // A destructor cannot report.
  }
  // An external cursor got an AddRef in SetCursor, so it is released separately from the own
  // cursor.
  if (cursor_ != ownCursor_) cursor_->Release();
  ownCursor_->Release();
}

// Read under the lock because Prepare and Exec write this code, possibly on a worker thread.
std::uint16_t TOCICommand::GetSQLFunctionCode() const {
  TCommandLock lock(*this);
  return sqlFunctionCode_;
}

std::int32_t TOCICommand::GetRowsProcessed() const {
  TCommandLock lock(*this);
  return rowsProcessed_;
}

void TOCICommand::CheckSession() {
  if (!connection_) RaiseError(SSessionNotDefined);
  if (!connection_->GetConnected()) RaiseError(SSessionNotConnected);
}

void TOCICommand::CheckActive() {
  if (GetCursorState() == csInactive) RaiseError(SCursorNotOpened);
}

void TOCICommand::CheckOCI() {
  if (callStyle_ != OCI73 && callStyle_ != OCI80) RaiseError(SOCINotInited);
}

void TOCICommand::CheckOCI73() {
  if (callStyle_ != OCI73) RaiseError(SNeedOCI73);
}

void TOCICommand::CheckOCI80() {
  if (callStyle_ != OCI80) RaiseError(SNeedOCI80);
}

// Needs connection_ to be set; any status other than success goes to the connection for checking.
void TOCICommand::Check(sword status) {
  if (status != OCI_SUCCESS) connection_->CheckStatus(callStyle_, status);
}

// The active cursor is unprepared first, since its handles were made from the old connection's
// environment. The static_cast assumes every connection given here is a TOCIConnection.
void TOCICommand::SetConnection(da::TVtConnection* connection) {
  if (connection == Connection) return;
  if (GetCursorState() != csInactive) Unprepare();
  Connection = connection;
  connection_ = static_cast<TOCIConnection*>(connection);
}

// Unchanged text returns early and keeps Params; otherwise parameters are parsed again only when
// ParamCheck is on.
void TOCICommand::SetSQL(const std::string& text) {
  if (text == SQL) return;
  SQL = text;
  if (ParamCheck) ParseSQL();
}

void TOCICommand::SetCursorState(int state) {
  TCommandLock lock(*this);
  cursor_->SetState(static_cast<TCursorState>(state));
}

da::TParamDesc* TOCICommand::AddParam() {
  Params.push_back(std::make_unique<TOraParamDesc>());
  return Params.back().get();
}

void TOCICommand::SetCursor(TOraCursor* cursor) {
  // A non-null external cursor is taken by reference count and lends its call style. Going back to
  // the own cursor keeps the current call style.
  if (!cursor) cursor = ownCursor_;  // nil makes the own cursor current again
  if (cursor == cursor_) return;
  {
    TCommandLock lock(*this);
    RowsFetched = 0;
  }
  if (cursor_ != ownCursor_) cursor_->Release();
  cursor_ = cursor;
  if (cursor_ != ownCursor_) {
    cursor_->AddRef();
    callStyle_ = cursor_->GetCallStyle();
    // With no connection there is no connection error handle, so the client's global one is used.
    if (!connection_) errorHandle_ = OciClient().hOCIError;
  }
}

// A SELECT returns rows, and so does an external cursor (such as one filled by a cursor parameter)
// once it has been executed.
bool TOCICommand::ReturnsRows() const {
  return GetSQLFunctionCode() == fcSelect || (cursor_ != ownCursor_ && cursor_->GetState() >= csExecuted);
}

void TOCICommand::BreakExec() {
  if (GetCursorState() != csInactive && connection_) connection_->BreakExec();
}

// Rebuilds Params from the :name markers in SQL, ignoring comments. A name may be an identifier, a
// number or a keyword. Double quotes are stripped and recorded in QuotedName. Names are compared
// case-insensitively, so ":a ... :A" gives one parameter.
void TOCICommand::ParseSQL() {
  Params.clear();
  TOraParser parser(SQL.c_str());
  parser.OmitComment = true;
  std::string lexem;
  int code;
  while ((code = parser.GetNext(lexem)) != da::lcEnd) {
    if (code == lxTRIGGER) break;  // :new and :old of a trigger body are no parameters
    if (code != lxColon) continue;
    code = parser.GetNext(lexem);
    const bool keyword = code >= lxAND && code <= lxWHERE;
    if (code != da::lcIdent && code != da::lcNumber && !keyword) {
      // Puts the token back so it is looked at again, for example a second colon.
      parser.Back();
      continue;
    }
    bool quoted = false;
    if (lexem.size() >= 2 && lexem.front() == '"' && lexem.back() == '"') {
      lexem = lexem.substr(1, lexem.size() - 2);
      quoted = true;
    }
    auto same = [&](const std::unique_ptr<da::TParamDesc>& p) {
      const std::string& a = p->GetName();
      return a.size() == lexem.size() &&
             std::equal(a.begin(), a.end(), lexem.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
             });
    };
    if (std::any_of(Params.begin(), Params.end(), same)) continue;
    auto* param = static_cast<TOraParamDesc*>(AddParam());
    param->SetName(lexem);
    param->QuotedName = quoted;
  }
}

// Does nothing while the cursor is already active. Any failure frees the cursor and leaves it
// inactive, so a failed prepare never leaves a half-open cursor.
void TOCICommand::Prepare() {
  CheckSession();
  if (GetCursorState() != csInactive) return;
  callStyle_ = connection_->GetCommandCallStyle();
  errorHandle_ = connection_->GetErrorHandle();
  cursor_->SetCallStyle(callStyle_);
  {
    TCommandLock lock(*this);
    rowsProcessed_ = 0;
    errorOffset_ = 0;
  }
  cursor_->SetEnvironment(connection_->GetEnvironment());
  cursor_->AllocCursor();
  // -1 asks for plain conversion with no offset mapping; MappedErrorOffset later repeats the same
  // trim and conversion to map error positions back.
  int noOffset = -1;
  std::string text = ConvertSQLLineBreaks(Trim(SQL), noOffset);
  try {
    TCommandLock lock(*this);
    if (callStyle_ == OCI73) {
      CdaDef* cda = cursor_->GetCDA();
      connection_->LockedCall(OCI73, [&] { return oopen(cda, connection_->GetLDA(), nullptr, -1, -1, nullptr, -1); });
      cursor_->SetState(csOpen);
      try {
        connection_->LockedCall(OCI73, [&] {
          // The length passed counts the terminating null as well.
          return oparse(cda, reinterpret_cast<OraText*>(text.data()), static_cast<sb4>(text.size() + 1), 0, 2);
        });
        // The parse error offset is saved whether or not the parse fails, and it is measured in
        // the converted text.
        errorOffset_ = cda->peo;
      } catch (...) {
        errorOffset_ = cda->peo;
        // The cursor area was opened above, so it is closed here before the outer handler frees
        // the cursor.
        oclose(cda);
        throw;
      }
      // A PL/SQL unit that compiled with errors.
      if ((cda->wrn & 0x01) && (cda->wrn & 0x20)) connection_->SetLastErrorCode(24344);
      sqlFunctionCode_ = cda->fc;
      cursor_->SetState(csParsed);
    } else {
      CheckOCI80();
      OCIStmt* stmt = cursor_->GetOCIStmt();
      connection_->LockedCall(OCI80, [&] {
        return OCIStmtPrepare(stmt, errorHandle_, reinterpret_cast<const OraText*>(text.c_str()),
                              static_cast<ub4>(text.size() + 1), OCI_NTV_SYNTAX, OCI_DEFAULT);
      });
      ub2 type = 0;
      connection_->LockedCall(OCI80, [&] {
        return OCIAttrGet(stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, errorHandle_);
      });
      // An unknown statement type leaves the function code 0 until Exec reads it after execution.
      sqlFunctionCode_ = FunctionCodeOf(type);
    }
  } catch (...) {
    try {
      cursor_->FreeCursor();
    } catch (const da::Exception&) {  // the prepare's own error is the one to report
    }
    cursor_->SetState(csInactive);
    throw;
  }
  cursor_->SetState(csPrepared);
}

// Raises if the cursor is not active. Under OCI 8 the connection is marked busy for the free and
// released on both the success and the failure path.
void TOCICommand::Unprepare() {
  CheckActive();
  {
    TCommandLock lock(*this);
    if (callStyle_ == OCI73) {
      CdaDef* cda = cursor_->GetCDA();
      connection_->LockedCall(OCI73, [&] { return oclose(cda); });
      cursor_->SetState(csInactive);
      cursor_->FreeCursor();
    } else {
      connection_->Busy();
      try {
        cursor_->FreeCursor();
      } catch (...) {
        connection_->Release();
        throw;
      }
      connection_->Release();
    }
  }
  cursor_->SetState(csInactive);
}

// A call made while already executing is ignored. In blocking mode EndExecute runs before
// returning or rethrowing, so Executing is always cleared. In non-blocking mode the call returns
// at once, and EndExecute runs when the worker finishes.
void TOCICommand::Execute(int iterations) {
  if (GetCursorState() == csExecuting) return;
  iterations_ = iterations;
  Executing = true;
  if (!NonBlocking) {
    try {
      DoExecute();
    } catch (...) {
      EndExecute(false);
      throw;
    }
    EndExecute(true);
    return;
  }
  // Non-blocking execution needs a thread-safe connection; EndExecute(false) clears Executing
  // before the error is raised.
  if (!connection_ || !connection_->ThreadSafety) {
    EndExecute(false);
    RaiseError(SNeedThreadSafety);
  }
  da::DAAssert(!worker_, "OraClasses");
  worker_ = RunThread(connection_, this, [this] { DoExecute(); }, [this](bool succeeded) { EndExecute(succeeded); });
}

// An unprepared command is prepared for this one run and unprepared afterwards on both paths.
// iterations_ goes back to 1 either way, so a later call does not inherit a batch count.
void TOCICommand::DoExecute() {
  const bool temporary = !GetPrepared();
  if (temporary) Prepare();
  try {
    // Statements with the fcExplain function code are executed without binding parameters.
    if (GetSQLFunctionCode() != fcExplain) BindParams();
    InternalExecute();
  } catch (...) {
    iterations_ = 1;
    if (temporary) {
      try {
        Unprepare();
      } catch (const da::Exception&) {  // the execute's own error is the one to report
      }
    }
    throw;
  }
  iterations_ = 1;
  if (temporary) Unprepare();
}

void TOCICommand::EndExecute(bool result) {
  worker_.reset();
  Executing = false;
  if (AfterExecute) AfterExecute(result);
}

// Sets the cursor to executing and restores the previous state on failure, or after a
// describe-only call. Returns the status so that callers can see OCI_NEED_DATA or the would-block
// code 3123.
sword TOCICommand::Exec(ub4 mode) {
  CheckActive();
  TCommandLock lock(*this);
  const TCursorState old = cursor_->GetState();
  cursor_->SetState(csExecuting);
  sword status = OCI_SUCCESS;
  try {
    if (callStyle_ == OCI73) {
      CdaDef* cda = cursor_->GetCDA();
      // Under OCI 7.3 only the default mode executes; other modes leave the status at success
      // without a call.
      if (mode == OCI_DEFAULT) {
        try {
          status = connection_->LockedCall(OCI73, [&] { return oexn(cda, iterations_, 0); }, {-3130, -3129, -3123});
        } catch (...) {
          errorOffset_ = cda->peo;
          throw;
        }
        if (status == OCI_SUCCESS) rowsProcessed_ = static_cast<std::int32_t>(cda->rpc);
      }
    } else {
      OCIStmt* stmt = cursor_->GetOCIStmt();
      OCISvcCtx* svc = connection_->GetSvcCtx();
      // For a SELECT, 0 iterations executes without fetching rows, so fetching is left to later
      // calls.
      const ub4 iterations = sqlFunctionCode_ == fcSelect ? 0 : static_cast<ub4>(iterations_);
      TOraStatusInfo info;
      connection_->Busy();
      status = OCIStmtExecute(svc, stmt, errorHandle_, iterations, 0, nullptr, nullptr, mode);
      // OCI_NEED_DATA is not an error here; it asks for piecewise data, which InternalExecute
      // handles through TransferPieces.
      if (status != OCI_SUCCESS && status != OCI_NEED_DATA) {
        try {
          info = connection_->ReadStatus(OCI80, status);
        } catch (...) {
          connection_->Release();
          throw;
        }
        if (info.code == 3123) {  // the operation would block
          status = 3123;
          info.raise = false;
        }
      }
      // The connection is released before any error is raised, so a failure does not leave it
      // busy.
      connection_->Release();
      if (info.raise) connection_->RaiseStatus(info);
      if (sqlFunctionCode_ == 0) {
        ub2 code = 0;
        connection_->LockedCall(OCI80, [&] {
          return OCIAttrGet(stmt, OCI_HTYPE_STMT, &code, nullptr, OCI_ATTR_SQLFNCODE, errorHandle_);
        });
        sqlFunctionCode_ = code;
      }
      // Rows processed are read only on success and not in describe-only mode.
      if (status == OCI_SUCCESS && mode != OCI_DESCRIBE_ONLY) {
        ub4 rows = 0;
        connection_->LockedCall(OCI80, [&] {
          return OCIAttrGet(stmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, errorHandle_);
        });
        rowsProcessed_ = static_cast<std::int32_t>(rows);
      }
    }
    if (mode == OCI_DESCRIBE_ONLY) {
      cursor_->SetState(old);
    } else {
      cursor_->SetState(csExecuted);
      // Cursor-type parameters filled by this execution are marked executed as well, so they can
      // be fetched.
      for (int i = 0; i < GetParamCount(); ++i) {
        TOraParamDesc* p = GetOraParam(i);
        if (p->GetDataType() == dtCursor && p->GetAsCursor()) p->GetAsCursor()->SetState(csExecuted);
      }
    }
  } catch (...) {
    // A cursor that went inactive during the failure stays inactive instead of getting its old
    // state back.
    if (cursor_->GetState() != csInactive) cursor_->SetState(old);
    try {
      // The offset is read with a direct call so that a failure here cannot replace the execute's
      // own error.
      if (callStyle_ == OCI80 && OciClient().OCIVersion >= 3 && connection_->GetConnected()) {
        ub2 offset = 0;
        if (OCIAttrGet(cursor_->GetOCIStmt(), OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET,
                       errorHandle_) == OCI_SUCCESS)
          errorOffset_ = offset;
      }
    } catch (const da::Exception&) {  // no offset then: the execute's own error is the one to report
    }
    RowsFetched = 0;
    throw;
  }
  if (callStyle_ == OCI80 && OciClient().OCIVersion >= 3 && connection_->GetConnected()) {
    ub2 offset = 0;
    OCIStmt* stmt = cursor_->GetOCIStmt();
    connection_->LockedCall(OCI80, [&] {
      return OCIAttrGet(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, errorHandle_);
    });
    errorOffset_ = offset;
  }
  RowsFetched = 0;
  return status;
}

// Chooses the execute mode. A scrollable SELECT gets the scrollable read-only mode. Under OCI 8 a
// non-SELECT with autocommit and no LOB parameters commits as part of the execute. Every other
// autocommit case commits explicitly at the end, and only on success. Example: an OCI 8 INSERT
// with a CLOB parameter runs in default mode, moves the LOB content, then calls Commit.
void TOCICommand::InternalExecute() {
  bool lobParams = false;
  for (int i = 0; i < GetParamCount(); ++i) {
    const da::TDataType t = GetOraParam(i)->GetDataType();
    lobParams = lobParams || t == dtOraBlob || t == dtOraClob;
  }
  // Autocommit needs to be on for both the command and the connection.
  const bool autoCommit = AutoCommit && connection_->AutoCommit;
  // With LOB parameters the commit waits until their content is written.
  const std::uint16_t prepared = GetSQLFunctionCode();
  const bool commitOnSuccess = callStyle_ == OCI80 && prepared != fcSelect && autoCommit && !lobParams;
  ub4 mode = OCI_DEFAULT;
  if (prepared == fcSelect && cursor_->Scrollable) {
    mode = OCI_STMT_SCROLLABLE_READONLY;
  } else if (commitOnSuccess) {
    mode = OCI_COMMIT_ON_SUCCESS;
  }
  // Cleared so that only an error raised by a bind callback during this execution is rethrown.
  callbackError_ = nullptr;
  sword status;
  try {
    status = Exec(mode);
    if (WantsPieces(status)) status = TransferPieces(status);
  } catch (...) {
    // A bind callback's own error says more than the library's report of it.
    if (callbackError_) std::rethrow_exception(std::exchange(callbackError_, nullptr));
    throw;
  }
  // Read once the pieces have moved: before that the row is not there yet.
  RowId = FetchRowId ? GetRowId() : std::string();
  // Object and LOB parameters are handled only after a successful OCI 8 execution; LOB content is
  // moved only when some rows were processed.
  if (status == OCI_SUCCESS && callStyle_ == OCI80) TakeObjectParams();
  if (status == OCI_SUCCESS && callStyle_ == OCI80 && GetRowsProcessed() > 0) MoveLobParams();
  // The execution may have told the function code a prepare did not know.
  if (status == OCI_SUCCESS && GetSQLFunctionCode() != fcSelect && autoCommit && !commitOnSuccess) connection_->Commit();
}

// Returns an empty string when the cursor is inactive, when no ROWID is available, or when the
// client has no text conversion call. The OCI 8 descriptor is freed on both the success and the
// failure path.
std::string TOCICommand::GetRowId() {
  if (GetCursorState() == csInactive) return {};
  if (callStyle_ == OCI73) {
    const CdaDef* cda = cursor_->GetCDA();
    return RowIdText(cda->rid.rd.rcs4, cda->rid.rd.rcs5, cda->rid.rcs7, cda->rid.rcs8);
  }
  OCIRowid* rowid = nullptr;
  Check(OCIDescriptorAlloc(connection_->GetEnvironment(), reinterpret_cast<void**>(&rowid), OCI_DTYPE_ROWID, 0,
                           nullptr));
  std::string text;
  try {
    OCIStmt* stmt = cursor_->GetOCIStmt();
    sword status = connection_->LockedCall(
        OCI80, [&] { return OCIAttrGet(stmt, OCI_HTYPE_STMT, rowid, nullptr, OCI_ATTR_ROWID, errorHandle_); },
        {OCI_NO_DATA});
    // The code below treats OCI_NO_DATA as meaning there is no ROWID, and leaves the text empty.
    if (status != OCI_NO_DATA && OciClient().OCIVersion < 4) {
      // Clients before 9 have no text call: the descriptor holds the ROWID's bytes, and only
      // 8.1 clients know logical ROWIDs.
      const auto* held = reinterpret_cast<const OCIRowidContent8*>(rowid);
      text = RowIdTextOfContent(held->content, held->size, OciClient().OCIVersion >= 3);
    } else if (status != OCI_NO_DATA && ORA_OCI_LINKED(OCIRowidToChar)) {
      char buffer[4001] = {};
      // length goes in as the buffer's capacity and comes back as the text length; the min bounds
      // it to the buffer.
      ub2 length = 4000;
      connection_->LockedCall(OCI80, [&] {
        return OCIRowidToChar(rowid, reinterpret_cast<OraText*>(buffer), &length, errorHandle_);
      });
      text.assign(buffer, std::min<std::size_t>(length, 4000));
    }
  } catch (...) {
    OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
    throw;
  }
  OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
  return text;
}

// errorOffset_ is a position in the trimmed, converted text that was sent. Converting again with
// that offset maps it to the trimmed original, and adding the leading blanks maps it to SQL
// itself. Example: SQL "  a\r\nb" is sent as "a\nb"; offset 2 maps to 3 in the trimmed text, and
// adding 2 gives 5, the 'b'.
std::uint16_t TOCICommand::MappedErrorOffset() const {
  const std::string trimmed = Trim(SQL);
  int offset = errorOffset_;
  ConvertSQLLineBreaks(trimmed, offset);
  // The text sent began after the leading blanks the trim took away.
  offset += static_cast<int>(LeadingBlanks(SQL));
  // Clamped to the 16-bit range of the return type.
  return static_cast<std::uint16_t>(std::clamp(offset, 0, 65535));
}

// Returns true when the property is handled here; other ids go to the base class.
bool TOCICommand::SetProp(int id, const da::TPropValue& value) {
  switch (id) {
    case da::prParamCheck:
      ParamCheck = value.AsBoolean();
      // Turning ParamCheck on parses SQL at once, so Params matches the current text.
      if (ParamCheck) ParseSQL();
      return true;
    case prNonBlocking: NonBlocking = value.AsBoolean(); return true;
    case prFieldsAsString: FieldsAsString = value.AsBoolean(); return true;
    case prCacheLobs: CacheLobs = value.AsBoolean(); return true;
    // Stored on the current cursor, not on the command, so switching cursors with SetCursor
    // changes which value applies.
    case prScrollable: cursor_->Scrollable = value.AsBoolean(); return true;
    case prFetchRowId: FetchRowId = value.AsBoolean(); return true;
    default: return da::TVtCommand::SetProp(id, value);
  }
}

bool TOCICommand::GetProp(int id, da::TPropValue& value) {
  switch (id) {
    case da::prParamCheck: value = da::Variant(ParamCheck); return true;
    case prSQLType: value = da::Variant(static_cast<std::int32_t>(GetSQLFunctionCode())); return true;
    case prRowsProcessed: {
      TCommandLock lock(*this);
      // After rows have been fetched, the fetched count is reported instead of the count from
      // execution.
      value = da::Variant(RowsFetched > 0 ? RowsFetched : rowsProcessed_);
      return true;
    }
    case prErrorOffset: {
      TCommandLock lock(*this);
      value = da::Variant(static_cast<std::int32_t>(MappedErrorOffset()));
      return true;
    }
    case prFetchRowId: value = da::Variant(FetchRowId); return true;
    default: return da::TVtCommand::GetProp(id, value);
  }
}

}  // namespace ora
