#include <atomic>

#include "driver/driver.h"

namespace platform::driver {
namespace {
// Released only with the process: other threads may wake it until the very end.
std::atomic<Driver*> installed{nullptr};
}  // namespace

void InstallDriver(std::unique_ptr<Driver> driver) {
  installed = driver.release();
}

Driver* InstalledDriver() {
  return installed.load();
}

}  // namespace platform::driver
