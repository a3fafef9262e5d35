#pragma once
// What the data-access components call out to, in one struct: the window side's wait signal
// around long operations, the application's name, the application's exception handler, the
// connect form, the SQL monitor's outlets and the macro character. A program sets them once at
// start-up (SetDataAccessServices) before any component is made, read-only after; tests set
// fakes between cases and put the previous services back. A member left empty is a service not
// installed, and the component goes on without it (each member says how).
//
// This program installs none of them: its data module never prompts for a logon, shows no wait
// signal and places no SQL monitor, so the defaults are what it runs with.
//
// Process-wide, not handed in: the components reach these from free functions (StartWait,
// GetAppName), from a dialog a connection makes for itself through its class's factory, and from
// the process-wide active monitor, none of which has an owner to be handed anything by.
// Threads: read from any thread that runs a component (a run's scripts run on the run's thread,
// a background fetch on its worker); set only while no component is in use.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "dataaccess/DASQLMonitor.h"

namespace plat {
class Registry;
}

namespace da {

class TCustomConnectDialog;

struct DataAccessServices {
  // Around connecting, opening, executing and fetching (StartWait, StopWait). Empty: nothing.
  std::function<void()> startWait, stopWait;
  // The application's name (GetAppName): the connect dialog's registry key and the development
  // tools' monitor ask for it. Empty: the empty name.
  std::function<std::string()> appName;
  // What TMemDataSet::InternalHandleException hands an error to. Empty: the error goes back to
  // the caller.
  std::function<void(const std::exception& error)> handleException;
  // The connect form: shows the dialog and logs its connection on (PerformConnect, the form
  // makes up to the dialog's Retries attempts); true when the logon succeeded (ConnectForm.h
  // runs one over a view). Empty: no form, and the dialog answers false.
  std::function<bool(TCustomConnectDialog& dialog)> connectForm;
  // The SQL monitor's outlets (DASQLMonitor.h): the debug-dialog hook, the development tools'
  // monitor and the external monitor program. Empty: nothing installed, as on Linux.
  TDebugDialogProc debugDialog;
  TSQLMonitorClientFactory sqlMonitorClient;
  std::function<std::shared_ptr<IQuelmon>()> quelmon;
  // The registry the external monitor's lookup reads. Null: plat::Registry::Default().
  plat::Registry* quelmonRegistry = nullptr;
  // The character that starts a SQL macro's name (DAMacros.h).
  char macroChar = '&';
};

// Installs services (a copy) and returns the ones they replace.
DataAccessServices SetDataAccessServices(DataAccessServices services);
// The installed services; default ones until SetDataAccessServices.
const DataAccessServices& InstalledServices();

// The services as the components call them: each does nothing (or gives the empty name) when
// its member is empty.
void StartWait();
void StopWait();
std::string GetAppName();

}  // namespace da
