#pragma once
// How the program's event loop ends. Closing the main window ends it, however the window was
// closed: also a window that the desktop mapped again after Hide, which Qt still takes for hidden
// and so never counts as the last window closed. SIGTERM, SIGINT and SIGHUP close the window as
// a close signal does (TSchMainForm::CloseBySignal) and end the loop, in every state: while a box
// waits for a click (every box ends and no new one opens), after the schemes have shut down, and
// before the window exists (CloseAsked() then tells the caller, who closes it once made). A
// signal reaches the GUI thread through Qt's own event queue, never through the main thread's
// queue of run notices, which takes no more posts once the schemes shut down.
//
// One at a time in a process (it holds the process's TerminationSignals). Construct it on the GUI
// thread after the QApplication; GUI thread only. The dialogs must outlive it.
#include <QObject>
#include <functional>
#include <memory>

namespace plat {
class TerminationSignals;
}

namespace sch {

class QtDialogs;
class TSchMainForm;

class ProgramEnd : public QObject {
 public:
  // atArrival (when given) runs on the signal watcher's thread as a signal arrives, before the
  // close is queued: for ending a wait the GUI thread may sit in, which would hold the close up.
  explicit ProgramEnd(QtDialogs& dialogs, std::function<void()> atArrival = {});
  ~ProgramEnd() override;

  // The window whose close ends the loop and which a signal closes; null: none (not made yet, or
  // the loop has ended).
  void Watch(TSchMainForm* window);
  // A close signal came.
  bool CloseAsked() const { return closeAsked_; }

 private:
  void OnSignal();

  QtDialogs& dialogs_;
  TSchMainForm* window_ = nullptr;
  bool closeAsked_ = false;
  std::unique_ptr<plat::TerminationSignals> signals_;  // last: its watcher goes first
};

}  // namespace sch
