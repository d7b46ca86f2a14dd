// A driver for a client's pels alone, in tests where none of its calls matter.
#pragma once

#include <memory>
#include <string>

#include "driver/driver.h"

namespace testing_support {

class NoDriver final : public platform::driver::Driver {
 public:
  LONG Capabilities() override { return 0; }
  std::unique_ptr<platform::driver::FrameView> CreateFrame(const platform::driver::FrameSpec&,
                                                           LONG*, LONG*) override {
    return nullptr;
  }
  void OpenMessageBox(ULONG, HWND, const std::string&, const std::string&) override {}
  void DismissMessageBox(ULONG) override {}
  void WaitForEvents(platform::driver::EventSink&) override {}
  void Wake() override {}
};

}  // namespace testing_support
