#include "app/gui/ProgramEnd.h"

#include <QApplication>

#include "app/gui/PlanMain.h"
#include "app/gui/QtDialogs.h"
#include "platform/TerminationSignals.h"

namespace sch {

ProgramEnd::ProgramEnd(QtDialogs& dialogs, std::function<void()> atArrival) : dialogs_(dialogs) {
  // Queued to this object on the GUI thread from the watcher thread; dropped with this object.
  signals_ = std::make_unique<plat::TerminationSignals>([this, atArrival = std::move(atArrival)](int) {
    if (atArrival) atArrival();
    QMetaObject::invokeMethod(this, [this] { OnSignal(); }, Qt::QueuedConnection);
  });
}

ProgramEnd::~ProgramEnd() { Watch(nullptr); }

void ProgramEnd::Watch(TSchMainForm* window) {
  if (window_) window_->OnClosed = nullptr;
  window_ = window;
  if (window_) window_->OnClosed = [] { QApplication::quit(); };
}

void ProgramEnd::OnSignal() {
  closeAsked_ = true;
  dialogs_.Refuse();
  QtDialogs::EndModalBoxes();
  if (window_) window_->CloseBySignal();
  QApplication::quit();
}

}  // namespace sch
