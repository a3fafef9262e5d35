/*
 * Implements the SQL holder: it keeps the text, macros and parameters and mirrors them onto a
 * server command. A text change runs SetSQL, SQLChanged, ScanMacros and then ParseParams, which
 * builds the final text. ParseParams either lets a parameter-scanning command describe the
 * parameters (ReadParamDescs) or parses them here and writes one description per occurrence
 * (WriteParamDescs). ICommand makes the command lazily through CreateICommand unless an owner
 * dataset exists, and CheckICommand replaces it when the connection's server makes a different
 * command class. Execution writes the descriptions with values and runs the command, then
 * DoAfterExecute reads output values back; prepare and execute are each reported before and after,
 * sharing one message id.
 */
#include "dataaccess/DASQL.h"

#include <cmath>
#include <typeinfo>

#include "dataaccess/DAConnection.h"
#include "dataaccess/DADataSet.h"
#include "dataaccess/DataAccessServices.h"
#include "foundation/text/Utf8.h"

namespace da {

TCustomDASQL::TCustomDASQL(TCustomDADataSet* ownerDataSet) : ownerDataSet_(ownerDataSet) {
  // Any edit to the macro list re-derives the parameters, since macro expansion changes the final
  // text.
  macros_.OnChange = [this] { MacrosChanged(); };
}

TCustomDASQL::~TCustomDASQL() {
  try {
    // Unprepare runs only while a command is attached, because Prepared goes through ICommand,
    // which could otherwise try to make a command during destruction.
    if (command_) Unprepare();
  } catch (...) {
    // A destructor cannot report; the command is freed below in any case.
  }
}

TCustomDAConnection* TCustomDASQL::UsedConnection() const {
  // The component's own connection wins and an owner dataset's connection is the fallback; with
  // neither, the result is nullptr.
  if (TCustomDAConnection* connection = link_.Connection()) return connection;
  return ownerDataSet_ ? ownerDataSet_->UsedConnection() : nullptr;
}

TParams& TCustomDASQL::Params() {
  // Created on first use through the virtual CreateParams, so a subclass can supply its own
  // parameter list type.
  if (!params_) params_ = CreateParams();
  return *params_;
}

TVtCommand* TCustomDASQL::ICommand() {
  // A command is made at most once. madeCommand_ stops a second attempt when the first found no
  // connection, and a holder with an owner dataset never makes one here.
  if (!command_ && !madeCommand_ && !ownerDataSet_) {
    madeCommand_ = true;
    CreateICommand();
  }
  return command_;
}

void TCustomDASQL::CreateICommand() {
  TCustomDAConnection* connection = UsedConnection();
  TVtConnection* server = connection ? connection->IConnection() : nullptr;
  // Without a connection or server connection, ownCommand_ becomes null and SetICommand records
  // that no command is attached.
  ownCommand_ = server ? server->CreateCommand() : nullptr;
  SetICommand(ownCommand_.get());
}

void TCustomDASQL::SetICommand(TVtCommand* command) {
  // The command counts as settled even when it is nullptr, so ICommand will not try to create
  // another.
  madeCommand_ = true;
  command_ = command;
  if (!command_) return;
  TCustomDAConnection* connection = UsedConnection();
  command_->SetConnection(connection ? connection->IConnection() : nullptr);
  // A newly attached command is brought up to the current state: the final text, auto-commit, and
  // the after-execute callback that reads output values.
  command_->SetSQL(finalSQL_);
  command_->SetProp(prAutoCommit, Variant(autoCommit_));
  command_->SetEventProp(prAfterExecute, TEventMethod([this](bool result) { DoAfterExecute(result); }));
  TPropValue finds;
  command_->GetProp(prParamCheck, finds);
  // A command that does not scan for parameters gets the descriptions parsed here, without values.
  if (!finds.AsBoolean()) WriteParamDescs(false);
}

void TCustomDASQL::CheckICommand() {
  if (ownerDataSet_) return;  // the dataset's record set brings its command
  TCustomDAConnection* connection = UsedConnection();
  TVtConnection* server = connection ? connection->IConnection() : nullptr;
  if (!server) return;
  // A probe command shows which concrete class the current server connection makes. When the
  // attached command matches, the probe is discarded and only the connection is re-pointed.
  std::unique_ptr<TVtCommand> probe = server->CreateCommand();
  const TVtCommand& made = *probe;
  if (command_ && typeid(made) == typeid(*command_)) {
    command_->SetConnection(server);
    return;
  }
  // Otherwise the probe becomes the owned command, which releases any previously owned one.
  ownCommand_ = std::move(probe);
  SetICommand(ownCommand_.get());
}

void TCustomDASQL::SetConnection(TCustomDAConnection* connection) {
  if (!link_.Set(connection)) return;
  // A null connection skips CheckICommand but still re-points an existing command to whatever
  // UsedConnection now gives: the owner dataset's connection or none.
  if (connection) CheckICommand();
  if (command_) {
    TCustomDAConnection* used = UsedConnection();
    command_->SetConnection(used ? used->IConnection() : nullptr);
  }
}

void TCustomDASQL::SetSQL(const std::string& text) {
  // Equal text is ignored, so assigning the same SQL again keeps the command prepared.
  if (text == sql_) return;
  sql_ = text;
  SQLChanged();
}

void TCustomDASQL::SQLChanged() {
  // The old preparation is dropped before macros and parameters are rebuilt from the new text.
  if (ownerDataSet_) {
    ownerDataSet_->Close();
    ownerDataSet_->UnPrepare();
  } else {
    Unprepare();
  }
  ScanMacros();
  ParseParams();
}

void TCustomDASQL::MacrosChanged() {
  ParseParams();
  // Only an owner dataset is unprepared here; a standalone holder just gets the new text sent to
  // its command by ParseParams.
  if (ownerDataSet_) ownerDataSet_->UnPrepare();
}

void TCustomDASQL::ScanMacros() {
  if (ownerDataSet_) {
    ownerDataSet_->ScanMacros();
  } else {
    macros_.Scan(sql_);
  }
}

void TCustomDASQL::SetParamCheck(bool value) {
  paramCheck_ = value;
  if (TVtCommand* command = ICommand()) {
    // A driver that does not scan for parameters does not know this id: the switch stays ours.
    TPropValue finds;
    command->GetProp(prParamCheck, finds);
    if (finds.AsBoolean()) command->SetProp(prParamCheck, Variant(value));
  }
  // Turning checking off leaves the current parameters as they are; turning it on re-parses at
  // once.
  if (value) ParseParams();
}

void TCustomDASQL::SetAutoCommit(bool value) {
  autoCommit_ = value;
  TVtCommand* command = ICommand();
  // A command is required, so the holder needs a connection before auto-commit is changed.
  DAAssert(command != nullptr, "DBAccess");
  command->SetProp(prAutoCommit, Variant(value));
}

std::string TCustomDASQL::GetFinalSQL() {
  std::string text = sql_;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  if (macros_.Count() > 0) macros_.Expand(text);
  return text;
}

void TCustomDASQL::ParseParams() {
  // With an owner dataset, the dataset decides the final text. finalSQL_ keeps it unless the
  // positional path below replaces it.
  const std::string text = ownerDataSet_ ? ownerDataSet_->GetFinalSQL() : GetFinalSQL();
  finalSQL_ = text;
  TVtCommand* command = ICommand();
  // With checking off, the parameter list is left untouched and only the text moves to the
  // command.
  if (!paramCheck_) {
    if (command) command->SetSQL(text);
    return;
  }
  // Starts false, so that without a command the text is parsed here.
  TPropValue finds(false);
  if (command) command->GetProp(prParamCheck, finds);
  std::unique_ptr<TParams> old = CreateParams();
  // For a scanning command, the current values are saved, the command describes the parameters
  // after SetSQL, and the saved values are applied to the rebuilt list.
  if (finds.AsBoolean()) {
    old->Assign(Params());
    command->SetSQL(text);
    ReadParamDescs();
    Params().AssignValues(*old);
    return;
  }
  std::unique_ptr<TParams> found = CreateParams();
  // The returned text replaces finalSQL_. "a = :x or b = :x" yields two parameters named x, and
  // values are carried over from the old list.
  finalSQL_ = found->ParseSQL(text, true);
  found->AssignValues(Params());
  params_ = std::move(found);
  if (command) {
    command->SetSQL(finalSQL_);
    WriteParamDescs(false);
  }
}

void TCustomDASQL::ReadParamDescs() {
  TVtCommand* command = ICommand();
  Params().Clear();
  if (!command) return;
  for (int i = 0; i < command->GetParamCount(); ++i) {
    // An unknown driver type maps to ftUnknown directly instead of going through
    // DataTypeToFieldType.
    const TParamDesc& d = *command->GetParam(i);
    Params().CreateParam(d.GetDataType() == dtUnknown ? ftUnknown : DataTypeToFieldType(d.GetDataType()), d.GetName(),
                         d.GetParamType());
  }
}

void TCustomDASQL::WriteParamDescs(bool withValues) {
  TVtCommand* command = ICommand();
  if (!command) return;
  TParams& params = Params();
  for (int i = 0; i < params.Count(); ++i) {
    TParam& p = params.Items(i);
    // Descriptions are reused by position and added when there are too few. Extras are deleted
    // after the loop, so the command ends with exactly one description per parameter.
    TParamDesc* d = i < command->GetParamCount() ? command->GetParam(i) : command->AddParam();
    d->SetName(p.Name);
    d->SetDataType(FieldTypeToDataType(p.DataType()));
    d->SetParamType(p.ParamType);
    if (!withValues) continue;
    // A name written twice in a positional text is one parameter to the user: an occurrence
    // left without a value takes the value given to the first one.
    const TParam* source = &p;
    if (!p.Bound)
      if (TParam* first = params.FindParam(p.Name); first && first != &p && first->Bound) source = first;
    Variant value = source->Value();
    if (source->IsNull()) {
      value = Variant::Null();
    } else if (source->DataType() == ftDate) {
      // Date parameters lose their time part: 45000.75 is sent as 45000.
      value = Variant::Date(std::floor(value.AsDate()));
    } else if ((d->GetDataType() == dtBlob || d->GetDataType() == dtBytes || d->GetDataType() == dtVarBytes) &&
               (value.VarType() == varString || value.VarType() == varOleStr)) {
      const std::string bytes = value.AsString();
      value = Variant(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    d->SetNull(true);
    d->SetValue(value);
  }
  while (command->GetParamCount() > params.Count()) command->DeleteParam(command->GetParamCount() - 1);
}

void TCustomDASQL::ReadParamValues() {
  TVtCommand* command = ICommand();
  if (!command) return;
  TParams& params = Params();
  // Only positions present on both sides are walked; input parameters keep the values the user
  // set.
  for (int i = 0; i < params.Count() && i < command->GetParamCount(); ++i) {
    TParam& p = params.Items(i);
    if (p.ParamType == ptInput || p.ParamType == ptUnknown) continue;
    TParamDesc& d = *command->GetParam(i);
    // A null description clears the parameter instead of copying a value.
    if (d.GetNull()) {
      p.Clear();
    } else {
      p.SetValue(d.GetValue());
    }
  }
}

void TCustomDASQL::CheckConnection() {
  TCustomDAConnection& connection = link_.Connected();
  // CheckICommand runs only when Join returns true for the connection the link supplies, and never
  // for a holder with an owner dataset.
  if (!ownerDataSet_ && link_.Join(connection)) CheckICommand();
}

bool TCustomDASQL::ShouldReport() const {
  // NoMonitor overrides both Debug and an active monitor.
  if (NoMonitor) return false;
  const TCustomDAConnection* connection = UsedConnection();
  return Debug || (connection && connection->MonitorActive());
}

void TCustomDASQL::Prepare() {
  if (Prepared()) return;
  CheckConnection();
  const bool report = ShouldReport();
  TSQLMonitorClass cls = UsedConnection()->SQLMonitorClass();
  // The same id goes to the before and after reports, so the monitor can pair them.
  int id = 0;
  // The reported text is derived again from this holder's own text and macros, not taken from
  // finalSQL_.
  const std::string text = GetFinalSQL();
  if (report) TCustomDASQLMonitor::SQLPrepare(cls, *this, text, &Params(), id, false);
  InternalPrepare();
  if (report) TCustomDASQLMonitor::SQLPrepare(cls, *this, text, &Params(), id, true);
}

void TCustomDASQL::Unprepare() {
  if (Prepared()) InternalUnprepare();
}

bool TCustomDASQL::Prepared() {
  TVtCommand* command = ICommand();
  return command && command->GetPrepared();
}

void TCustomDASQL::ExecuteIters(int iterations) {
  if (TVtCommand* command = ICommand()) {
    // A call made while the command is still executing returns without doing anything.
    TPropValue executing(false);
    command->GetProp(prExecuting, executing);
    if (executing.AsBoolean()) return;
  }
  CheckConnection();
  if (!ICommand()) throw EDatabaseError("Connection is not defined.");
  const bool report = ShouldReport();
  TSQLMonitorClass cls = UsedConnection()->SQLMonitorClass();
  int id = 0;
  const std::string text = GetFinalSQL();
  if (report) TCustomDASQLMonitor::SQLExecute(cls, *this, text, &Params(), std::string(), id, false);
  if (WaitFlag) StartWait();
  // Values are written just before execution, so the command sees the current parameter values.
  WriteParamDescs(true);
  InternalExecute(iterations);
  if (report) TCustomDASQLMonitor::SQLExecute(cls, *this, text, &Params(), std::string(), id, true);
}

void TCustomDASQL::DoAfterExecute(bool result) {
  // Output values are read only after a successful run.
  if (result) ReadParamValues();
  if (AfterExecute) AfterExecute(*this, result);
}

int TCustomDASQL::RowsAffected() {
  TVtCommand* command = ICommand();
  if (!command) return 0;
  TPropValue rows(0);
  command->GetProp(prRowsProcessed, rows);
  return rows.AsInteger();
}

int TCustomDASQL::MonitorRowsAffected() const {
  // Reads command_ directly so that a monitor report never makes a command; -1 means no command is
  // attached.
  return command_ ? const_cast<TCustomDASQL*>(this)->RowsAffected() : -1;
}

void TCustomDASQL::Disconnect() {
  if (ownerDataSet_) {
    ownerDataSet_->Disconnect();
  } else {
    Unprepare();
  }
}

void TCustomDASQL::AssignTo(TCustomDASQL& dest) {
  // The order matters: the connection comes first so a command can exist, paramCheck_ is set
  // before SetSQL so parsing follows the source's setting, and then macros and parameters
  // overwrite what parsing produced.
  dest.SetConnection(link_.Connection());
  dest.paramCheck_ = paramCheck_;
  dest.SetSQL(sql_);
  dest.Macros().Assign(macros_);
  dest.Params().Assign(Params());
  dest.Debug = Debug;
  dest.autoCommit_ = autoCommit_;
  // autoCommit_ is copied directly and pushed only when the destination has a command, which
  // avoids the assertion in SetAutoCommit.
  if (TVtCommand* command = dest.ICommand()) command->SetProp(prAutoCommit, Variant(autoCommit_));
}

}  // namespace da
