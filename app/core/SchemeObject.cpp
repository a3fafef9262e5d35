/*
 * TSchemeObject holds one scheme's name, kind, parameter list, run times and run records, and
 * carries out its runs. A run goes Run → TryBeginRun (an atomic switch of State to running) →
 * IsValid → the parameters registered as macros → BeforeRun (old records trimmed, start notice) →
 * PublishRecord and the recorded notice → DoRun → FinishRun (final record, state back to waiting,
 * end notice). The run writes to a private record_ and copies it into LogList under dataMutex_.
 * dataMutex_ also guards run times and settings, processMutex_ the child, breaker and cancel code,
 * threadsMutex_ the timer thread and background runs, and macrosMutex_ the macro list. A terminate
 * before the child exists is stored as cancelCode_ and acted on by SetProcess, SetBreaker and
 * RunChild.
 */
#include "app/core/SchemeObject.h"

#include <filesystem>
#include <new>
#include <optional>

#include "app/core/DateMacros.h"
#include "app/core/DosCommandScheme.h"
#include "app/core/ListSlots.h"
#include "app/core/SchemeEditor.h"
#include "app/core/SchemeExecThread.h"
#include "app/core/SchemeWrapper.h"
#include "foundation/text/DateTime.h"
#include "foundation/text/Format.h"
#include "foundation/expr/OlvMacro.h"
#include "platform/MainThread.h"
#include "platform/Process.h"
#include "platform/ProcessRegistry.h"

namespace sch {

TSchemeObject::TSchemeObject()
    : SchemeTime(std::make_unique<TSchemeTime>()),
      SchParams(std::make_unique<olv::OlvStringList>()),
      LogList(std::make_unique<olv::TList>()) {}

TSchemeObject::~TSchemeObject() { StopThreads(); }

void TSchemeObject::SetSchName(std::string_view name) {
  if (name == schName_) return;
  // The line is found by object: names need not be unique, and another scheme of the same
  // name must keep its line.
  if (Owner && Owner->List) {
    const int index = Owner->List->IndexOfObject(this);
    if (index >= 0) Owner->List->Put(index, std::string(name));
  }
  schName_ = name;
}

// Only a real change of kind rebuilds the parameter list; setting the same kind keeps the values
// already edited.
void TSchemeObject::SetSchType(uint8_t kind) {
  if (kind == schType_) return;
  schType_ = kind;
  BuildParamList();
}

// The list line reads "name=value", and the list takes the item released into it; the returned
// pointer lives as long as the list keeps that entry.
TItemDescription* TSchemeObject::AddParam(std::string_view name, std::string_view value) {
  auto item = std::make_unique<TItemDescription>();
  item->SetKeyName(name);
  item->SetKeyValue(value);
  item->Owner = SchParams.get();
  TItemDescription* raw = item.get();
  SchParams->AddObject(std::string(name) + "=" + std::string(value), item.release());
  return raw;
}

TItemDescription* TSchemeObject::AddParamEx(std::string_view name, std::string_view value, uint8_t dlgType) {
  TItemDescription* item = AddParam(name, value);
  item->EditStyle = esEllipsis;
  item->DlgType = dlgType;
  return item;
}

// The choices are split on ';': "A;B;" gives "A", "B" and an empty third entry, and an empty
// choices string adds no entry at all.
TItemDescription* TSchemeObject::AddPickParam(std::string_view name, std::string_view value,
                                              std::string_view choices) {
  TItemDescription* item = AddParam(name, value);
  item->EditStyle = esPickList;
  if (!choices.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t semi = choices.find(';', start);
      // With no further ';' the length is npos, so the rest of the string is taken.
      item->PickList->Add(std::string(choices.substr(start, semi == std::string_view::npos ? semi : semi - start)));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
  }
  return item;
}

// Null for a slot whose object is not a parameter.
TItemDescription* TSchemeObject::GetParam(int index) const {
  return dynamic_cast<TItemDescription*>(SchParams->Objects(index));
}

// Linear search; with duplicate names the first match wins.
TItemDescription* TSchemeObject::FindParam(std::string_view name) const {
  for (int i = 0; i < SchParams->Count(); ++i) {
    TItemDescription* item = GetParam(i);
    if (item && olv::SameName(item->KeyName(), name)) return item;
  }
  return nullptr;
}

// A missing parameter and an empty value both give an empty string.
std::string TSchemeObject::ParamValue(std::string_view name) const {
  const TItemDescription* item = FindParam(name);
  return item ? item->KeyValue() : std::string();
}

TSchemeLog* TSchemeObject::GetLog(int index) const { return dynamic_cast<TSchemeLog*>(LogList->Items(index)); }

// Read under the lock because FinishRun writes LastRunTime on the running thread.
double TSchemeObject::LastRun() const {
  plat::MutexLock lock(dataMutex_);
  return LastRunTime;
}

void TSchemeObject::SetAutoClearLogs(bool on) {
  plat::MutexLock lock(dataMutex_);
  AutoClearLogs = on;
}

void TSchemeObject::SetDelDmpFile(bool on) {
  plat::MutexLock lock(dataMutex_);
  DelDmpFile = on;
}

void TSchemeObject::SetRemainCount(int count) {
  plat::MutexLock lock(dataMutex_);
  RemainCount = count;
}

// The lock is left before WakeTimer, so dataMutex_ is never held while threadsMutex_ is taken
// here.
void TSchemeObject::SetTimeMode(int mode) {
  {
    plat::MutexLock lock(dataMutex_);
    SchemeTime->FMode = static_cast<uint8_t>(mode);
  }
  WakeTimer();
}

void TSchemeObject::AddRunTime(std::unique_ptr<TSchemeTimeItem> item) {
  {
    plat::MutexLock lock(dataMutex_);
    SchemeTime->Add(std::move(item));
  }
  WakeTimer();
}

// False for an index with no item; the value is copied field by field, never shared.
bool TSchemeObject::SetRunTime(int index, const TSchemeTimeItem& value) {
  {
    plat::MutexLock lock(dataMutex_);
    TSchemeTimeItem* item = SchemeTime->GetItem(index);
    if (!item) return false;
    item->Assign(value);
  }
  WakeTimer();
  return true;
}

bool TSchemeObject::DeleteRunTime(int index) {
  {
    plat::MutexLock lock(dataMutex_);
    if (!SchemeTime->GetItem(index)) return false;
    SchemeTime->Delete(index);
  }
  WakeTimer();
  return true;
}

// Deletes from the last item down to the first.
void TSchemeObject::ClearRunTimes() {
  {
    plat::MutexLock lock(dataMutex_);
    for (int i = SchemeTime->Count() - 1; i >= 0; --i) SchemeTime->Delete(i);
  }
  WakeTimer();
}

int TSchemeObject::TimeMode() const {
  plat::MutexLock lock(dataMutex_);
  return SchemeTime->FMode;
}

int TSchemeObject::RunTimeCount() const {
  plat::MutexLock lock(dataMutex_);
  return SchemeTime->Count();
}

// Hands the caller a copy taken under the lock rather than a pointer into the list the timer
// reads.
bool TSchemeObject::CopyRunTime(int index, TSchemeTimeItem& into) const {
  plat::MutexLock lock(dataMutex_);
  const TSchemeTimeItem* item = SchemeTime->GetItem(index);
  if (!item) return false;
  into.Assign(*item);
  return true;
}

// Nullopt for an index with no item; the text follows the current time mode.
std::optional<std::string> TSchemeObject::RunTimeText(int index) const {
  plat::MutexLock lock(dataMutex_);
  const TSchemeTimeItem* item = SchemeTime->GetItem(index);
  if (!item) return std::nullopt;
  return item->GetText(SchemeTime->FMode);
}

// When the row is the running record's listed copy, DropListed is called first, because
// PublishRecord copies into listed_.
void TSchemeObject::DeleteLog(int index) {
  plat::MutexLock lock(dataMutex_);
  if (listed_ && LogList->Items(index) == listed_) DropListed();
  LogList->Delete(index);
}

void TSchemeObject::ClearLogs() {
  plat::MutexLock lock(dataMutex_);
  if (listed_) DropListed();
  while (LogList->Count() > 0) LogList->Delete(LogList->Count() - 1);
}

// Returns the rebuilt command line. compare_exchange_weak reloads seen on each failure, so the
// loop stops as soon as it sees ssRunning and never overwrites a run's state.
std::string TSchemeObject::UpdateState() {
  std::string commandLine = BuildCommandLine();
  const int next = IsValid() ? ssWaiting : ssInvalid;
  int seen = State.load();
  // A run that began meanwhile keeps its state.
  while (seen != ssRunning && !State.compare_exchange_weak(seen, next)) {
  }
  return commandLine;
}

// Only one caller can win the switch to running; a timer and a run by hand that race both try, and
// the loser gets false.
bool TSchemeObject::TryBeginRun() {
  int seen = State.load();
  do {
    if (seen == ssRunning) return false;
  } while (!State.compare_exchange_weak(seen, ssRunning));
  return true;
}

// Clearing the cancel code and setting the state under processMutex_ stops a TerminateProcess,
// which checks State under that lock, from leaving a code behind for the next run.
void TSchemeObject::EndRun(int state) {
  plat::MutexLock lock(processMutex_);
  cancelCode_ = 0;
  State.store(state);
}

// Only a file-open dialog or a text editor changes a value; any other style gives false.
bool TSchemeObject::EditParam(int index, SchemeEditor& editor) {
  TItemDescription* item = GetParam(index);
  if (!item) return false;
  if (item->EditStyle == esEllipsis && item->DlgType == dtFileOpen) {
    // Tags is "F;E": the filter F and the default extension E. Without a ';' all of Tags is the
    // filter and the extension is empty.
    const std::string& tags = item->Tags;
    const size_t semi = tags.find(';');
    const std::string filter = tags.substr(0, semi);
    const std::string ext = semi == std::string::npos ? std::string() : tags.substr(semi + 1);
    std::optional<std::string> file = editor.PickFile(filter, ext, item->KeyValue());
    if (!file) return false;
    item->SetKeyValue(*file);
    return true;
  }
  // While the script editor is open the parameters' current values are in scope as macros; the
  // text is stored only when the editor returns true.
  if (item->DlgType == dtTextEditor) {
    std::string text = item->KeyValue();
    const std::unique_ptr<olv::TMacros> macros = NewParamMacros();
    bool ok = false;
    {
      olv::TMacroScope scope(*macros);
      ok = editor.EditScript(*this, text);
    }
    if (ok) item->SetKeyValue(text);
    return ok;
  }
  return false;
}

void TSchemeObject::EnumProps(olv::PropMode mode, olv::TPropEnumProc& proc) {
  TBaseObject::EnumProps(mode, proc);
  proc.Report<olv::pkString>("SchName", schName_, !schName_.empty());
  proc.Report<olv::pkByte>("SchType", schType_, schType_ != 0);
  proc.ReportObject("SchemeTime", SchemeTime, SchemeTime != nullptr);
  proc.Report<olv::pkInteger>("TimerInterval", TimerInterval, true);
  proc.Report<olv::pkBoolean>("AutoExec", AutoExec, AutoExec);
  proc.Report<olv::pkDateTime>("LastRunTime", LastRunTime, LastRunTime != 0);
  proc.ReportObjectList("SchParams", SchParams, SchParams && SchParams->Count() > 0);
  proc.ReportObjectList("LogList", LogList, LogList && LogList->Count() > 0);
  // Both switches are on by default: stored only when on, a switch turned off would read back
  // as on. They are always stored; files that omit them (written when they were on) still read
  // as on.
  proc.Report<olv::pkBoolean>("AutoClearLogs", AutoClearLogs, true);
  proc.Report<olv::pkBoolean>("DelDmpFile", DelDmpFile, true);
  proc.Report<olv::pkInteger>("RemainCount", RemainCount, true);
}

void TSchemeObject::AfterRead(olv::TObjReader&) { AdoptFields(); }

// After a read or a copy every list exists, empty slots are gone, and each parameter's Owner
// points at this scheme's own list.
void TSchemeObject::AdoptFields() {
  if (!SchemeTime) SchemeTime = std::make_unique<TSchemeTime>();
  if (!SchParams) SchParams = std::make_unique<olv::OlvStringList>();
  if (!LogList) LogList = std::make_unique<olv::TList>();
  DropEmptySlots<TItemDescription>(*SchParams);
  DropEmptySlots<TSchemeLog>(*LogList);
  if (SchemeTime->List) DropEmptySlots<TSchemeTimeItem>(*SchemeTime->List);
  for (int i = 0; i < SchParams->Count(); ++i) {
    if (TItemDescription* item = GetParam(i)) item->Owner = SchParams.get();
  }
}

// A counter raised by every change a run makes to the records or LastRunTime; the host compares it
// with the value of its last save.
uint64_t TSchemeObject::RunChanges() const {
  plat::MutexLock lock(dataMutex_);
  return runChanges_;
}

// A record with no end time belongs to a run that never finished: it gets zero length, failure and
// the close exit code. Returns how many were closed.
int TSchemeObject::CloseInterruptedRecords() {
  plat::MutexLock lock(dataMutex_);
  int closed = 0;
  for (int i = 0; i < LogList->Count(); ++i) {
    TSchemeLog* log = GetLog(i);
    if (log->EndTime != 0) continue;
    // The program ended (killed, crashed) during this run; its child went with it.
    log->EndTime = log->StartTime;
    log->IsSucceed = false;
    log->ExitCode = plat::kExitTerminatedOnClose;
    log->AddResult(RunResultText(log->ExitCode) + "\r\n");
    ++closed;
  }
  return closed;
}

void TSchemeObject::CopyPropsTo(olv::TBaseObject& dest, std::string_view filter) const {
  TBaseObject::CopyPropsTo(dest, filter);
  // The copied parameters must point at the destination's own list.
  if (auto* scheme = dynamic_cast<TSchemeObject*>(&dest)) scheme->AdoptFields();
}

// --- Runs -----------------------------------------------------------------------------------

std::unique_ptr<olv::TMacros> TSchemeObject::NewParamMacros() const {
  // The run macros plus one macro per parameter, name to value, in list order; slots that are not
  // parameters are skipped.
  std::unique_ptr<olv::TMacros> macros = olv::NewRunMacros();
  std::vector<std::string> names, values;
  for (int i = 0; i < ParamCount(); ++i) {
    if (const TItemDescription* item = GetParam(i)) {
      names.push_back(item->KeyName());
      values.push_back(item->KeyValue());
    }
  }
  macros->SetMacros(names, values);
  return macros;
}

// The list is built outside the lock and only swapped in under it.
void TSchemeObject::RegisterParamMacros() {
  std::unique_ptr<olv::TMacros> macros = NewParamMacros();
  plat::MutexLock lock(macrosMutex_);
  macros_ = std::move(macros);
}

void TSchemeObject::ClearParamMacros() {
  plat::MutexLock lock(macrosMutex_);
  macros_.reset();
}

// Without a registered run list, the macros current on the calling thread expand the text.
std::string TSchemeObject::ExpandMacros(std::string_view text) const {
  plat::MutexLock lock(macrosMutex_);
  return (macros_ ? *macros_ : olv::CurrentMacros()).Expanded(text);
}

namespace {

// Parameters referring to each other are followed this deep, and a shown text grows to this
// size at most; past either, references stay as written.
constexpr int kDisplayDepth = 8;
constexpr size_t kDisplayBudget = 64 * 1024;

// Only its signs are used: where a reference starts and ends is the macro lists' own rule.
const olv::TMacros& ReferenceSigns() {
  static const olv::TMacros signs(nullptr);
  return signs;
}

}  // namespace

// One budget is shared by the whole expansion, nested references included.
std::string TSchemeObject::DisplayText(std::string_view text) const {
  size_t budget = kDisplayBudget;
  return DisplayText(text, 0, budget);
}

// Parameter references are replaced by their values, recursively. For example, a 100-byte value
// with 64 KiB left is expanded at depth+1 and leaves 64 KiB minus 100. A value larger than what is
// left, depth 8, or an unknown name keeps the reference as written.
std::string TSchemeObject::DisplayText(std::string_view text, int depth, size_t& budget) const {
  const olv::TMacros& signs = ReferenceSigns();
  std::string out;
  size_t pos = 0, copied = 0;
  std::string name;
  while (signs.FindNextMacro(text, pos, name)) {
    out.append(text.substr(copied, pos - copied));
    // A reference spans the name plus one sign character on each side.
    const size_t after = pos + name.size() + 2;
    const std::string_view reference = text.substr(pos, after - pos);
    const char first = name.empty() ? '\0' : name[0];
    const TItemDescription* param =
        first == signs.ExpSign || first == '(' || first == '.' || first == '\\' ? nullptr : FindParam(name);
    if (name.empty()) {
      // An empty name: the two-character reference becomes its first character.
      out.push_back(text[pos]);
    } else if (!param || depth >= kDisplayDepth || param->KeyValue().size() > budget) {
      out.append(reference);
    } else {
      budget -= param->KeyValue().size();
      out.append(DisplayText(param->KeyValue(), depth + 1, budget));
    }
    pos = copied = after;
  }
  out.append(text.substr(copied));
  return out;
}

void TSchemeObject::SendRunNotice(int phase) { SendRunNotice(phase, Context()); }

// Without a notice nothing is sent; without a main thread the notice runs at once on the running
// thread.
void TSchemeObject::SendRunNotice(int phase, RunContext& context) {
  if (!context.notice) return;
  if (!context.mainThread) {
    context.notice(*this, phase);
  } else if (phase == kSchemeRunEnded) {
    // The run has ended and waits for nobody: what it changed is listed under the lock, and the
    // next save writes it (the end's own, or the close's when the program ends first).
    context.mainThread->post([notice = context.notice, alive = std::weak_ptr<const int>(life_), this] {
      // The weak pointer to life_ expires with the scheme, so a notice posted for a scheme
      // destroyed in the meantime is skipped.
      if (!alive.expired()) notice(*this, kSchemeRunEnded);
    });
  } else {
    // False once the application is closing: the notice is dropped and the run goes on.
    context.mainThread->send([&] { context.notice(*this, phase); });
  }
}

// With AutoClearLogs the oldest records go until RemainCount are left; a negative count is stored
// as 0. For example, RemainCount 3 and 5 records delete two, and this run's record makes 4.
void TSchemeObject::BeforeRun() {
  {
    plat::MutexLock lock(dataMutex_);
    if (AutoClearLogs) {
      if (RemainCount < 0) RemainCount = 0;
      // The record of this run is not listed yet.
      while (LogList->Count() > RemainCount) {
        if (LogList->Items(0) == listed_) DropListed();
        LogList->Delete(0);
        ++runChanges_;
      }
    }
  }
  // The start notice follows the trimming, so the host sees the list already cut.
  SendRunNotice(kSchemeRunStarted);
  if (Context().beforeRun) Context().beforeRun(*this);
}

void TSchemeObject::AfterRun() {
  if (Context().afterRun) Context().afterRun(*this);
}

// The first call adds a copy of record_ to LogList; later calls refresh that copy. Every call
// raises runChanges_ so the host saves it.
void TSchemeObject::PublishRecord() {
  plat::MutexLock lock(dataMutex_);
  ++runChanges_;
  if (listed_) {
    listed_->CopyFrom(*record_);
    return;
  }
  // A record the user deleted meanwhile stays deleted.
  if (recordDropped_) return;
  auto copy = std::make_unique<TSchemeLog>();
  copy->CopyFrom(*record_);
  listed_ = copy.get();
  LogList->Add(std::move(copy));
}

bool TSchemeObject::Run(RunMode mode, RunContext& context) {
  // False when a run is already going.
  if (!TryBeginRun()) return false;
  bool valid = false;
  try {
    valid = IsValid();
  } catch (const std::bad_alloc&) {
    // Reading the parameters can fail only for want of memory: such a scheme is not run, as an
    // invalid one.
  }
  if (!valid) {
    EndRun(ssInvalid);
    return false;
  }
  run_ = &context;
  record_ = std::make_unique<TSchemeLog>();
  CurLog = record_.get();
  {
    // The window may be deleting records meanwhile: it looks at these under the lock.
    plat::MutexLock lock(dataMutex_);
    listed_ = nullptr;
    recordDropped_ = false;
  }
  // True only for a run by hand.
  CurLog->ActiveMode = mode == RunMode::ByHand;
  // A run that fails before DoRun sets a code keeps the start-failure code.
  CurLog->ExitCode = plat::kExitStartFailed;
  bool ok = false;
  // Opened inside the try and closed before FinishRun drops the list it points at.
  std::optional<olv::TMacroScope> scope;
  try {
    RegisterParamMacros();
    olv::TMacros* own = nullptr;
    {
      plat::MutexLock lock(macrosMutex_);
      own = macros_.get();
    }
    // The scheme's own list is read under macrosMutex_ and put in scope for this thread during the
    // run.
    scope.emplace(*own);
    BeforeRun();
    CurLog->StartTime = olv::Now();
    // The record is listed and its notice sent before DoRun, so the host can save it before the
    // work begins.
    PublishRecord();
    SendRunNotice(kSchemeRunRecorded);
    ok = DoRun();
  } catch (const std::exception& e) {
    ok = false;
    CurLog->AddError(e.what());
  } catch (...) {
    ok = false;
    // An exception of unknown type is recorded with an empty error text.
    CurLog->AddError("");
  }
  scope.reset();
  FinishRun(ok);
  return ok;
}

// The process and breaker are cleared first, so a terminate arriving late finds neither.
void TSchemeObject::FinishRun(bool ok) {
  ClearParamMacros();
  SetProcess(nullptr);
  SetBreaker(nullptr);
  // A failure before the record was listed: it starts now.
  if (CurLog->StartTime == 0) CurLog->StartTime = olv::Now();
  // Success needs both DoRun's result and the record's own flag.
  CurLog->IsSucceed = ok && CurLog->IsSucceed;
  CurLog->EndTime = olv::Now();
  PublishRecord();
  // LastRunTime moves only for a successful run, and the timer is woken to take the new time into
  // account.
  if (ok) {
    plat::MutexLock lock(dataMutex_);
    LastRunTime = CurLog->EndTime;
    ++runChanges_;
    WakeTimer();
  }
  // A failing after-run hook marks the record failed and lists it again.
  try {
    AfterRun();
  } catch (const std::exception& e) {
    CurLog->IsSucceed = false;
    CurLog->AddError(e.what());
    PublishRecord();
  } catch (...) {
    CurLog->IsSucceed = false;
    PublishRecord();
  }
  // The state says "not running" only once nothing of this run is left: the next run may begin
  // the moment it does (the timer, or the window on the end notice), and this thread must not
  // then clear the record or the context that run has just set.
  RunContext& context = Context();
  CurLog = nullptr;
  record_.reset();
  {
    plat::MutexLock lock(dataMutex_);
    listed_ = nullptr;
  }
  run_ = nullptr;
  EndRun(ssWaiting);
  // The end notice uses the context captured before run_ was cleared.
  SendRunNotice(kSchemeRunEnded, context);
}

// The thread is made once, with the first context given; later calls only resume it.
void TSchemeObject::StartTimer(std::shared_ptr<RunContext> context) {
  plat::MutexLock lock(threadsMutex_);
  if (!execThread_) execThread_ = std::make_unique<TSchemeExecThread>(*this, std::move(context));
  execThread_->Resume();
}

// Suspends the timer but keeps its thread.
void TSchemeObject::StopTimer() {
  plat::MutexLock lock(threadsMutex_);
  if (execThread_) execThread_->Suspend();
}

bool TSchemeObject::TimerStarted() const {
  plat::MutexLock lock(threadsMutex_);
  return execThread_ && execThread_->Started();
}

bool TSchemeObject::HasTimerThread() const {
  plat::MutexLock lock(threadsMutex_);
  return execThread_ != nullptr;
}

void TSchemeObject::WakeTimer() {
  plat::MutexLock lock(threadsMutex_);
  if (execThread_) execThread_->Wake();
}

// Finished runs are moved out under the lock, and the moves leave nulls that erase then drops.
void TSchemeObject::RunInBackground(std::shared_ptr<RunContext> context) {
  std::vector<std::unique_ptr<TBackExecute>> done;
  {
    plat::MutexLock lock(threadsMutex_);
    for (auto& run : backRuns_) {
      if (run->Finished()) done.push_back(std::move(run));
    }
    std::erase(backRuns_, nullptr);
    backRuns_.push_back(std::make_unique<TBackExecute>(*this, std::move(context)));
  }
  // done joins here, outside the lock.
}

// Asks the timer thread to quit and does not wait for it.
void TSchemeObject::RequestStop() {
  plat::MutexLock lock(threadsMutex_);
  if (execThread_) execThread_->RequestQuit();
}

// The threads are taken out under the lock and ended outside it: a finishing run calls WakeTimer,
// which takes threadsMutex_, and would otherwise wait on this thread forever.
void TSchemeObject::StopThreads() {
  std::unique_ptr<TSchemeExecThread> timer;
  std::vector<std::unique_ptr<TBackExecute>> runs;
  {
    plat::MutexLock lock(threadsMutex_);
    timer = std::move(execThread_);
    runs = std::move(backRuns_);
  }
  if (timer) timer->Terminate();
  runs.clear();
}

// Date macros are expanded with the current time. With unique, an existing "out/a.dmp" becomes
// "out/a_1.dmp", then "out/a_2.dmp"; for "d.v/f" the dot lies before the slash, giving "d.v/f_1".
std::string TSchemeObject::ExpandFileName(std::string_view templ, bool unique, bool createFolder) {
  namespace fs = std::filesystem;
  std::string name = ExpandDateMacros(templ, olv::Now());
  if (unique) {
    size_t dot = name.rfind('.');
    // A dot in a folder's name is no extension.
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::error_code ec;
    for (int n = 1; fs::exists(name, ec); ++n) name = stem + "_" + std::to_string(n) + ext;
  }
  if (createFolder) {
    const fs::path folder = fs::path(name).parent_path();
    std::error_code ec;
    // Missing parent folders are made; failures go into ec and are not reported.
    if (!folder.empty() && !fs::exists(folder, ec)) fs::create_directories(folder, ec);
  }
  return name;
}

// A terminate that came before the child existed ends the child the moment it is set, with the
// stored code.
void TSchemeObject::SetProcess(std::shared_ptr<plat::Process> process) {
  plat::MutexLock lock(processMutex_);
  ProcessHandle = process ? process->programPid() : 0;
  process_ = std::move(process);
  if (process_ && cancelCode_ != 0) process_->terminate(cancelCode_);
}

// Likewise a breaker set after a cancel is called at once.
void TSchemeObject::SetBreaker(std::function<void()> breaker) {
  plat::MutexLock lock(processMutex_);
  breaker_ = std::move(breaker);
  if (breaker_ && cancelCode_ != 0) breaker_();
}

// False when not running. With a child, it is ended with code (the header's 100 for terminate, 101
// on close); false if it has already exited. Without one, the first call stores the code and
// breaks off the current step, and a second call gives false.
bool TSchemeObject::TerminateProcess(int code) {
  plat::MutexLock lock(processMutex_);
  if (State.load() != ssRunning) return false;
  if (process_) return process_->running() && process_->terminate(code);
  // No child yet: the run ends at its next step, and a step waiting in the database now.
  if (cancelCode_ != 0) return false;
  cancelCode_ = code;
  if (breaker_) breaker_();
  return true;
}

// Falls back to the process-wide registry when the context names none.
plat::ProcessRegistry& TSchemeObject::Processes() const {
  RunContext& context = Context();
  return context.processes ? *context.processes : plat::ProcessRegistry::global();
}

// A cancel stored before the start returns its code without spawning anything. showDos is read at
// each spawn, and the child is reachable through SetProcess while it runs.
int TSchemeObject::RunChild(plat::SpawnOptions options) {
  if (const int cancelled = CancelCode()) return cancelled;
  options.showOutput = Context().showDos.load();
  std::string startError;
  const int code = plat::Process::runAndWait(
      options, [this](const std::shared_ptr<plat::Process>& process) { SetProcess(process); }, &startError,
      &Processes());
  SetProcess(nullptr);
  if (code == plat::kExitStartFailed && CurLog) CurLog->AddResult("Could not start the program: " + startError + "\r\n");
  return code;
}

// One context shared by all callers, made on first use.
RunContext& RunContext::Detached() {
  static RunContext detached;
  return detached;
}

}  // namespace sch
