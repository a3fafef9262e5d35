/*
 * Holds the one installed DataAccessServices in a function-local static, made on first use.
 * SetDataAccessServices swaps it out, and the free wrappers call a member only when it is set.
 */
#include "dataaccess/DataAccessServices.h"

#include <utility>

namespace da {

namespace {
DataAccessServices& Installed() {
  static DataAccessServices services;
  return services;
}
}  // namespace

DataAccessServices SetDataAccessServices(DataAccessServices services) {
  return std::exchange(Installed(), std::move(services));
}

const DataAccessServices& InstalledServices() { return Installed(); }

void StartWait() {
  if (const auto& start = Installed().startWait) start();
}
void StopWait() {
  if (const auto& stop = Installed().stopWait) stop();
}
std::string GetAppName() {
  const auto& name = Installed().appName;
  return name ? name() : std::string();
}

}  // namespace da
