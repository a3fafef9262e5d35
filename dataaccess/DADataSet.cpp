/*
 * Implements the database data set on top of TMemDataSet. Its store comes from the connection's
 * server connection as a TVtRecordSet. recordSet_ mirrors that store and is null when the store is
 * a plain empty TMemData. The internal command sql_ is tied to the record set's command, so fetch,
 * string, buffer and auto-commit settings are passed to one or both when they change or when the
 * store is replaced. GetFinalSQL builds the text that runs from the base text, macros, FilterSQL
 * and the master/detail link. Prepare, OpenCursor and InternalExecute first copy master values
 * into parameters, and each run is wrapped in monitor reports and the wait cursor.
 * commandReported_ lets the command's and the record set's after-execute events share one
 * AfterExecute call.
 */
#include "dataaccess/DADataSet.h"

#include <typeinfo>

#include "dataaccess/Blob.h"
#include "dataaccess/DAConnection.h"
#include "dataaccess/DASQLText.h"
#include "dataaccess/DAUpdateSQL.h"
#include "dataaccess/DataAccessServices.h"
#include "dataaccess/FilterExpression.h"
#include "dataaccess/TextUtil.h"

namespace da {

namespace {

// Every occurrence of from (ignoring ASCII case) replaced by to.
std::string ReplaceAllNoCase(const std::string& text, const std::string& from, const std::string& to) {
  // from is searched for in an uppercased copy, so it must be given in uppercase; the kept pieces
  // come from text at the same offsets. Example: text "a or(b)", from "OR(", to "OR (". The match
  // is at 2, so out gets "a " then "OR (", pos becomes 5, and the tail "b)" gives "a OR (b)". The
  // matched part takes the case of to.
  const std::string upper = AsciiUpper(text);
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at = upper.find(from); at != std::string::npos; at = upper.find(from, pos)) {
    out.append(text, pos, at - pos);
    out += to;
    pos = at + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

void CheckClosed(const TDataSet& dataSet) {
  if (dataSet.Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

}  // namespace

std::string StatementTypesText(TStatementTypes types) {
  // The names are indexed by the statement type value, so their order follows the enum; for
  // example, the Query and Update bits give "Query,Update".
  static const char* const kNames[] = {"Query", "Insert", "Update", "Delete", "Lock", "Refresh", "Check", "Custom"};
  std::string text;
  for (int t = stQuery; t <= stCustom; ++t)
    if (types & StatementBit(static_cast<TStatementType>(t))) text += (text.empty() ? "" : ",") + std::string(kNames[t]);
  return text;
}

// ---------------------------------------------------------------------------------------------
// options

TDADataSetOptions::TDADataSetOptions(TCustomDADataSet* owner) : owner_(owner) {
  // The record set takes LongStrings and FlatBuffers when the dataset hands it its settings.
  if (owner_) owner_->LocalConstraints = requiredFields_;
  // Passes the default on to any store the owner already holds.
  SetTrimFixedChar(trimFixedChar_);
}

void TDADataSetOptions::SetRequiredFields(bool value) {
  if (value == requiredFields_) return;
  requiredFields_ = value;
  if (!owner_) return;
  owner_->LocalConstraints = value;
  // LocalConstraints mirrors RequiredFields, and an open data set rebuilds its field definitions
  // so the change shows at once.
  if (owner_->Active()) owner_->InitFieldDefs();
}

void TDADataSetOptions::SetNumberRange(bool value) {
  numberRange_ = value;
  if (owner_) owner_->NumberRange = value;
}

void TDADataSetOptions::SetTrimFixedChar(bool value) {
  trimFixedChar_ = value;
  if (owner_ && owner_->DataOrNull()) owner_->DataOrNull()->TrimFixedChar = value;
}

void TDADataSetOptions::SetLongStrings(bool value) {
  // Raises on an open data set before anything changes.
  if (owner_) CheckClosed(*owner_);
  longStrings_ = value;
  if (owner_ && owner_->recordSet_) owner_->recordSet_->SetProp(prLongStrings, Variant(value));
}

void TDADataSetOptions::SetFlatBuffers(bool value) {
  if (owner_) CheckClosed(*owner_);
  flatBuffers_ = value;
  if (owner_ && owner_->recordSet_) owner_->recordSet_->SetProp(prFlatBuffers, Variant(value));
}

void TDADataSetOptions::AssignTo(TDADataSetOptions& dest) const {
  // Goes through dest's setters so that dest's owner and record set get each value. SetLongStrings
  // and SetFlatBuffers raise when dest's owner is open, after the earlier values have been copied.
  dest.SetRequiredFields(requiredFields_);
  dest.StrictUpdate = StrictUpdate;
  dest.SetNumberRange(numberRange_);
  dest.QueryRecCount = QueryRecCount;
  dest.ReturnParams = ReturnParams;
  dest.SetTrimFixedChar(trimFixedChar_);
  dest.SetLongStrings(longStrings_);
  dest.SetFlatBuffers(flatBuffers_);
}

// ---------------------------------------------------------------------------------------------
// detail link

TDataSet* TDADetailDataLink::DetailDataSet() const { return &detail_; }

void TDADetailDataLink::ActiveChanged() {
  // Refreshes only while both the detail and the link are active and the detail is not being
  // destroyed.
  if (detail_.Active() && !detail_.destroying_ && Active()) detail_.RefreshDetail();
}

void TDADetailDataLink::RecordChanged(TField* field) {
  // Only a change not tied to one field (null) refreshes the detail; an edit of a single master
  // field does not.
  if (!field && detail_.Active() && !detail_.destroying_ && Active()) detail_.RefreshDetail();
}

void TDADetailDataLink::CheckBrowseMode() {
  TDataSet* master = DataSet();
  const bool masterInserting = master && master->State() == dsInsert;
  const bool detailEditing = detail_.State() == dsEdit || detail_.State() == dsInsert;
  // While the master is inserting and the detail is editing, the detail's pending edit is left
  // alone instead of being checked.
  if (!(masterInserting && detailEditing) && detail_.Active()) detail_.CheckBrowseMode();
}

// ---------------------------------------------------------------------------------------------
// creation and connection

TCustomDADataSet::TCustomDADataSet() : detailLink_(*this) {}

TCustomDADataSet::~TCustomDADataSet() {
  // Set first so the detail link ignores activity during teardown.
  destroying_ = true;
  try {
    Close();
    UnPrepare();
  } catch (...) {
    // A destructor cannot report; the record set goes with the base in any case.
  }
  updateQuery_.reset();
  if (updateObject_) {
    // Clears the update object's back pointer so it no longer points at this data set.
    updateObject_->dataSet_ = nullptr;
    updateObject_ = nullptr;
  }
  detailLink_.SetDataSource(nullptr);
}

TCustomDASQL& TCustomDADataSet::InternalSQL() {
  if (!sql_) {
    // Made on first use; if a record set already exists, its command is handed to the new SQL
    // object at once.
    sql_ = CreateCommand();
    sql_->Macros().SetOwnerName(Name);
    if (recordSet_) sql_->SetICommand(recordSet_->GetCommand());
  }
  return *sql_;
}

TDADataSetOptions& TCustomDADataSet::Options() {
  if (!options_) options_ = CreateOptions();
  return *options_;
}

TSQLMonitorClass TCustomDADataSet::MonitorClass() const {
  const TCustomDAConnection* connection = UsedConnection();
  return connection ? connection->SQLMonitorClass() : nullptr;
}

bool TCustomDADataSet::ShouldReport() const {
  // NoMonitor wins over Debug; otherwise Debug reports even when no monitor is active.
  if (NoMonitor) return false;
  const TCustomDAConnection* connection = UsedConnection();
  return Debug || (connection && connection->MonitorActive());
}

void TCustomDADataSet::CreateIRecordSet() {
  TCustomDAConnection* connection = UsedConnection();
  TVtConnection* server = connection ? connection->IConnection() : nullptr;
  if (server) {
    SetIRecordSet(std::unique_ptr<TMemData>(server->CreateRecordSet().release()));
  } else {
    // Without a server there are no rows to fetch: an empty store of its own stands in until a
    // connection brings its record set.
    SetIRecordSet(std::make_unique<TMemData>());
  }
}

void TCustomDADataSet::SetIRecordSet(std::unique_ptr<TMemData> data) {
  TMemDataSet::SetIRecordSet(std::move(data));
  // Null when the store is not a TVtRecordSet, as with the empty store used without a server.
  recordSet_ = dynamic_cast<TVtRecordSet*>(DataOrNull());
  TVtCommand* command = nullptr;
  if (DataOrNull()) DataOrNull()->TrimFixedChar = Options().TrimFixedChar();
  if (recordSet_) {
    command = recordSet_->GetCommand();
    recordSet_->SetProp(prUniDirectional, Variant(uniDirectional_));
    recordSet_->SetProp(prFetchRows, Variant(static_cast<std::int32_t>(fetchRows_)));
    recordSet_->SetProp(prFetchAll, Variant(fetchAll_));
    recordSet_->SetProp(prLongStrings, Variant(Options().LongStrings()));
    recordSet_->SetProp(prFlatBuffers, Variant(Options().FlatBuffers()));
    recordSet_->SetEventProp(prRsAfterExecute, TEventMethod([this](bool result) { DoRecordSetAfterExecute(result); }));
    recordSet_->SetEventProp(prAfterFetch, TEventMethod([this](bool) {
                               // In non-blocking mode the wait cursor ends after a fetch; in
                               // blocking mode it starts when a fetch starts.
                               if (NonBlocking) StopWait();
                             }));
    recordSet_->SetEventProp(prBeforeFetch, TEventMethod([this](bool fetchStart, bool&) {
                               if (fetchStart && !NonBlocking) StartWait();
                             }));
  }
  // Runs even without a record set, so the SQL object takes a null command in place of the
  // previous store's command.
  InternalSQL().SetICommand(command);
  if (command) {
    command->SetProp(prAutoCommit, Variant(autoCommit_));
    command->SetEventProp(prAfterExecute, TEventMethod([this](bool result) { DoCommandAfterExecute(result); }));
  }
  updateQuery_.reset();
}

void TCustomDADataSet::CheckIRecordSet() {
  TCustomDAConnection* connection = UsedConnection();
  TVtConnection* server = connection ? connection->IConnection() : nullptr;
  if (!server) return;
  // A record set is made on every call just to compare classes. It is kept only when the current
  // one is missing or of another class, and dropped otherwise.
  std::unique_ptr<TVtRecordSet> probe = server->CreateRecordSet();
  const TVtRecordSet& made = *probe;
  if (!recordSet_ || typeid(made) != typeid(*recordSet_)) {
    if (DataOrNull()) {
      Close();
      TMemDataSet::UnPrepare();
    }
    SetIRecordSet(std::unique_ptr<TMemData>(probe.release()));
  }
  // Whichever record set is now held is pointed at the current server connection.
  recordSet_->SetConnection(server);
}

void TCustomDADataSet::SetConnection(TCustomDAConnection* connection) {
  // Set returns false when nothing changed, and then no record set work and no property-change
  // event happen.
  if (!link_.Set(connection)) return;
  if (connection) {
    CheckIRecordSet();
  } else if (recordSet_) {
    recordSet_->SetConnection(nullptr);
  }
  DataEvent(dePropertyChange);
}

void TCustomDADataSet::CheckConnection() {
  // Connected raises when there is no connection. Join returns true when the data set has just
  // become a client of the connection it uses, and the record set is then checked as after
  // SetConnection.
  if (link_.Join(link_.Connected()) || !recordSet_) CheckIRecordSet();
  if (!recordSet_) throw EDatabaseError("Connection is not defined.");
}

void TCustomDADataSet::Disconnect() {
  Close();
  UnPrepare();
}

// ---------------------------------------------------------------------------------------------
// text

void TCustomDADataSet::ScanMacros() { Macros().Scan(SQL()); }

std::string TCustomDADataSet::GetFinalSQL() {
  std::string text = replacementSQL_.empty() ? SQL() : replacementSQL_;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  if (Macros().Count() > 0) Macros().Expand(text);
  if (!filterSQL_.empty()) text = AddWhere(text, filterSQL_);
  if (MasterSource()) {
    // Pairs beyond the shorter list are ignored. Example: masters "ID" and details "DEPT_ID" give
    // DEPT_ID = :ID, or "DEPT_ID" = :"ID" with QuoteNames on; a second pair is joined with " and
    // ".
    const std::vector<std::string> masters = SplitNames(masterFields_), details = SplitNames(detailFields_);
    if (!masters.empty() && !details.empty()) {
      std::string condition;
      for (std::size_t i = 0; i < masters.size() && i < details.size(); ++i)
        condition += (condition.empty() ? "" : " and ") + QuoteName(details[i]) + " = :" + QuoteName(masters[i]);
      text = AddWhere(text, condition);
    }
  }
  return text;
}

std::string TCustomDADataSet::AddWhere(const std::string& sql, const std::string& condition) {
  return AddWhereCondition(sql, condition);
}

std::string TCustomDADataSet::QuoteName(const std::string& name) const {
  if (options_ && options_->QuoteNames) return "\"" + name + "\"";
  return name;
}

void TCustomDADataSet::Reparse(bool reopen) {
  const bool wasActive = Active();
  Close();
  UnPrepare();
  InternalSQL().ParseParams();
  // Reopens only when asked to and the data set was open before.
  if (wasActive && reopen) Open();
}

void TCustomDADataSet::SetBaseSQL(const std::string& text) {
  if (text == replacementSQL_) return;
  replacementSQL_ = text;
  Reparse(false);
}

void TCustomDADataSet::SetFilterSQL(const std::string& value) {
  const std::string trimmed = TrimText(value);
  if (trimmed == filterSQL_) return;
  const std::string old = filterSQL_;
  const bool wasActive = Active();
  filterSQL_ = trimmed;
  Reparse(false);
  if (!wasActive) return;
  try {
    Open();
  } catch (...) {
    // On failure the old filter and its parameters come back, but the data set stays closed and
    // the error is rethrown.
    filterSQL_ = old;
    InternalSQL().ParseParams();
    throw;
  }
}

void TCustomDADataSet::SetFilter(std::string text) {
  text = ReplaceAllNoCase(text, "OR(", "OR (");
  text = ReplaceAllNoCase(text, "AND(", "AND (");
  // " IS NOT " must be replaced before " IS ", or it would become " = NOT ".
  text = ReplaceAllNoCase(text, " IS NOT ", " <> ");
  text = ReplaceAllNoCase(text, " IS ", " = ");
  TMemDataSet::SetFilter(std::move(text));
}

// ---------------------------------------------------------------------------------------------
// properties

void TCustomDADataSet::SetFetchRows(int value) {
  // An unchanged value returns even on an open data set; any other value needs the data set closed
  // and within 1..10000.
  if (value == fetchRows_) return;
  CheckClosed(*this);
  if (value < 1 || value > 10000) throw EDatabaseError("FetchRows must be 1..10000.");
  fetchRows_ = value;
  if (recordSet_) recordSet_->SetProp(prFetchRows, Variant(static_cast<std::int32_t>(value)));
}

void TCustomDADataSet::SetFetchAll(bool value) {
  fetchAll_ = value;
  if (recordSet_) recordSet_->SetProp(prFetchAll, Variant(value));
  if (!value) return;
  // FetchAll on forces UniDirectional off. An open data set then fetches its remaining rows at
  // once and resyncs.
  uniDirectional_ = false;
  if (recordSet_) recordSet_->SetProp(prUniDirectional, Variant(false));
  if (Active()) {
    recordSet_->FetchAllRows();
    Resync();
  }
}

void TCustomDADataSet::SetUniDirectional(bool value) {
  if (value == uniDirectional_) return;
  CheckClosed(*this);
  uniDirectional_ = value;
  if (recordSet_) recordSet_->SetProp(prUniDirectional, Variant(value));
  if (!value) return;
  // The reverse also holds: UniDirectional on turns FetchAll off.
  fetchAll_ = false;
  if (recordSet_) recordSet_->SetProp(prFetchAll, Variant(false));
}

void TCustomDADataSet::SetAutoCommit(bool value) {
  autoCommit_ = value;
  if (recordSet_) recordSet_->GetCommand()->SetProp(prAutoCommit, Variant(value));
}

void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL* value) {
  if (value == updateObject_) return;
  // The pairing is one to one: the old object is released only if it still points at this data
  // set.
  if (updateObject_ && updateObject_->dataSet_ == this) updateObject_->dataSet_ = nullptr;
  updateObject_ = value;
  if (!value) return;
  // An object taken from another data set is first detached from that data set.
  if (value->dataSet_ && value->dataSet_ != this) value->dataSet_->updateObject_ = nullptr;
  value->dataSet_ = this;
}

void TCustomDADataSet::SetKeyFields(const std::string& value) { keyFields_ = TrimText(value); }

int TCustomDADataSet::RecordCount() {
  if (Active() && !Fetched() && Options().QueryRecCount && recordCountQueried_ != 0) {
    TPropValue rows(0);
    recordSet_->GetCommand()->GetProp(prRowsProcessed, rows);
    // Adds the queried count to the rows held, less the rows the command has processed; for
    // example, 50 held, 200 queried and 50 processed give 200. This applies only while rows remain
    // to fetch and a count was queried.
    return Data().GetRecordCount() + recordCountQueried_ - rows.AsInteger();
  }
  return TMemDataSet::RecordCount();
}

bool TCustomDADataSet::Fetched() {
  if (!recordSet_) return true;
  const int state = recordSet_->GetCommand()->GetCursorState();
  return state >= 9 || (Active() && state == 0);
}

const TFieldDesc& TCustomDADataSet::GetFieldDesc(std::string_view name) {
  TFieldDesc* desc = Data().FindField(name);
  if (!desc) throw Exception("Field " + std::string(name) + " not found.");
  return *desc;
}

TBlob* TCustomDADataSet::GetBlob(std::string_view name) {
  const TFieldDesc& desc = GetFieldDesc(name);
  if (!Data().IsBlobFieldType(desc.DataType)) throw EDatabaseError("Field is not BLOB.");
  const void* record = ActiveRecord();
  return record ? Data().GetBlob(desc.FieldNo, record) : nullptr;
}

std::unique_ptr<TStream> TCustomDADataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  const TCustomDAConnection* connection = UsedConnection();
  // When the connection has ConvertEOL on, reads of memo and CLOB data fields first expand line
  // breaks in the blob; writes are left as they are.
  if (mode != TBlobStreamMode::bmWrite && connection && connection->ConvertEOL() &&
      (field.DataType() == ftMemo || field.DataType() == ftOraClob) && field.FieldNo() > 0)
    if (const void* record = ActiveRecord())
      if (TBlob* blob = Data().GetBlob(field.FieldNo(), record)) blob->ExpandLineBreaks();
  return TMemDataSet::CreateBlobStream(field, mode);
}

// ---------------------------------------------------------------------------------------------
// master/detail

void TCustomDADataSet::SetMasterSource(TDataSource* source) {
  if (source && IsLinkedTo(source)) throw EDatabaseError("Circular datalinks are not allowed");
  detailLink_.SetDataSource(source);
  // The text is rebuilt and the data set reopened only when both field lists have names.
  if (source && !SplitNames(masterFields_).empty() && !SplitNames(detailFields_).empty()) Reparse(true);
}

void TCustomDADataSet::SetMasterFields(const std::string& value) {
  if (value == masterFields_) return;
  masterFields_ = value;
  if (MasterSource() && !SplitNames(masterFields_).empty() && !SplitNames(detailFields_).empty()) Reparse(true);
}

void TCustomDADataSet::SetDetailFields(const std::string& value) {
  if (value == detailFields_) return;
  detailFields_ = value;
  if (MasterSource() && !SplitNames(masterFields_).empty() && !SplitNames(detailFields_).empty()) Reparse(true);
}

bool TCustomDADataSet::SetMasterParams() {
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (!master || !master->Active()) return false;
  bool changed = false;
  TParams& params = Params();
  for (int i = 0; i < params.Count(); ++i) {
    TParam& p = params.Items(i);
    TField* field = master->FindField(p.Name);
    // Parameters are matched to master fields by name; a parameter with no such field is left as
    // it is.
    if (!field) continue;
    const Variant value = field->AsVariant();
    // A null master value matches only a null parameter that is bound; any other value needs a
    // non-null, equal parameter.
    const bool same = value.IsEmptyOrNull() ? p.IsNull() && p.Bound
                                            : !p.IsNull() && VarEquals(p.Value(), value);
    if (!same) {
      p.SetDataType(field->DataType());
      if (value.IsEmptyOrNull()) {
        p.Clear();
      } else {
        p.SetValue(value);
      }
      changed = true;
    }
    p.ParamType = ptInput;
  }
  // The result tells RefreshDetail whether the query must run again.
  return changed;
}

void TCustomDADataSet::RefreshDetail() {
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  // Controls stay disabled for the whole refresh and are enabled again on both the normal and the
  // failing path.
  DisableControls();
  try {
    if (master && master->Active() && master->State() != dsSetKey) DoBeforeScroll();
    // Unchanged parameters skip the re-query, but the scroll events still fire.
    if (SetMasterParams()) {
      ReportExecute(ShouldReport(), GetFinalSQL(), &Params(), "Refresh", [this] {
        StartWait();
        WriteParams();
        DoBeforeRefresh();
        CheckBrowseMode();
        TMemDataSet::InternalRefresh();
        MoveToFirst();
        DoAfterRefresh();
      });
      rowsAffected_ = -1;
    }
    DoAfterScroll();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TCustomDADataSet::DoOnNewRecord() {
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (master && master->Active()) {
    const std::vector<std::string> masters = SplitNames(masterFields_), details = SplitNames(detailFields_);
    for (std::size_t i = 0; i < masters.size() && i < details.size(); ++i) {
      TField* from = master->FindField(masters[i]);
      TField* to = FindField(details[i]);
      if (from && to) to->SetAsVariant(from->AsVariant());
    }
  }
  // New detail rows take the master's values in the linked fields before the base handler runs.
  TMemDataSet::DoOnNewRecord();
}

// ---------------------------------------------------------------------------------------------
// running

void TCustomDADataSet::Prepare() {
  if (Prepared() || Active()) return;
  CheckConnection();
  SetMasterParams();
  const bool report = ShouldReport();
  int id = 0;
  const std::string text = GetFinalSQL();
  // The same id pairs the before and after reports; the after report is sent only when preparing
  // succeeds.
  if (report) TCustomDASQLMonitor::SQLPrepare(MonitorClass(), *this, text, &Params(), id, false);
  StartWait();
  WriteParams();
  TMemDataSet::Prepare();
  if (report) TCustomDASQLMonitor::SQLPrepare(MonitorClass(), *this, text, &Params(), id, true);
}

void TCustomDADataSet::UnPrepare() {
  TMemDataSet::UnPrepare();
  if (recordSet_) {
    // A statement run without opening (ExecSQL) was prepared by the command alone.
    if (TVtCommand* command = recordSet_->GetCommand(); command->GetPrepared()) command->Unprepare();
    // Whether the next text returns rows is not known until it is prepared or run.
    recordSet_->CommandType = 0;
  }
  // Unprepared along with the data set's own statement.
  if (updateQuery_) updateQuery_->UnPrepare();
}

void TCustomDADataSet::OpenCursor() {
  CheckConnection();
  SetMasterParams();
  // Zero means no count was queried, and RecordCount then falls back to the base count.
  recordCountQueried_ = Options().QueryRecCount ? GetRecCount() : 0;
  // Reported here only while the record set's CommandType is 0, the value UnPrepare sets.
  ReportExecute(ShouldReport() && recordSet_->CommandType == 0, GetFinalSQL(), &Params(), std::string(), [this] {
    if (!NonBlocking) StartWait();
    WriteParams();
    // Cleared before the run, so the after-execute events can tell whether the command reported
    // this run.
    commandReported_ = false;
    TMemDataSet::OpenCursor();
  });
  rowsAffected_ = -1;
}

void TCustomDADataSet::CloseCursor() {
  try {
    TMemDataSet::CloseCursor();
  } catch (const EDAError& e) {
    // A lost connection must not keep the dataset open.
    const TCustomDAConnection* connection = UsedConnection();
    // A fatal error on close is swallowed so the data set still closes; other errors propagate and
    // skip the update query's unprepare.
    if (!connection || !connection->IsFatalError(e)) throw;
  }
  if (updateQuery_) updateQuery_->UnPrepare();
}

void TCustomDADataSet::InternalRefresh() {
  // With QueryRecCount on, the count is queried again on every refresh.
  if (Options().QueryRecCount) recordCountQueried_ = GetRecCount();
  ReportExecute(ShouldReport(), GetFinalSQL(), &Params(), "Refresh", [this] {
    StartWait();
    WriteParams();
    TMemDataSet::InternalRefresh();
  });
  rowsAffected_ = -1;
}

void TCustomDADataSet::InternalEdit() {
  Lock();
  TMemDataSet::InternalEdit();
}

void TCustomDADataSet::InternalExecute() {
  if (recordSet_) {
    TPropValue executing(false);
    recordSet_->GetCommand()->GetProp(prExecuting, executing);
    // A command that is already executing is not started again.
    if (executing.AsBoolean()) return;
  }
  CheckConnection();
  if (Active()) Close();
  if (!NonBlocking) StartWait();
  // A statement already known to return rows is opened instead of executed.
  if (RowsReturn()) {
    Open();
    return;
  }
  SetMasterParams();
  ReportExecute(ShouldReport(), GetFinalSQL(), &Params(), std::string(), [this] {
    WriteParams();
    commandReported_ = false;
    ExecuteCommand();
  });
  // When the run shows that the statement returns rows, it is opened as well.
  if (RowsReturn()) Open();
}

void TCustomDADataSet::DoCommandAfterExecute(bool result) {
  if (result) {
    InternalSQL().ReadParamValues();
    // Output parameters and the affected-row count are read only after a run that succeeded.
    rowsAffected_ = InternalSQL().RowsAffected();
  }
  if (NonBlocking) StopWait();
  // Tells DoRecordSetAfterExecute that AfterExecute has already run for this execution.
  commandReported_ = true;
  if (AfterExecute) AfterExecute(*this, result);
}

void TCustomDADataSet::DoRecordSetAfterExecute(bool result) {
  if (result) InternalSQL().ReadParamValues();
  // A driver whose command reported the execution already is not reported twice.
  const bool reported = commandReported_;
  // Reset so the next execution is judged afresh.
  commandReported_ = false;
  if (!reported && AfterExecute) AfterExecute(*this, result);
}

}  // namespace da
