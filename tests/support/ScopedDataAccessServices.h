#pragma once
// Installs data-access services (fakes) for the length of a test and puts the previous ones back,
// also when the test ends early.
#include <utility>

#include "dataaccess/DataAccessServices.h"

namespace testsupport {

class ScopedDataAccessServices {
 public:
  explicit ScopedDataAccessServices(da::DataAccessServices services)
      : previous_(da::SetDataAccessServices(std::move(services))) {}
  ~ScopedDataAccessServices() { da::SetDataAccessServices(std::move(previous_)); }
  ScopedDataAccessServices(const ScopedDataAccessServices&) = delete;
  ScopedDataAccessServices& operator=(const ScopedDataAccessServices&) = delete;

 private:
  da::DataAccessServices previous_;
};

}  // namespace testsupport
