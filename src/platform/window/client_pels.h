// What a client window shows: its index surface and the colours its realized palette gives the
// indices. Drawing threads and the cycler mark it changed; the main thread presents it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/driver.h"
#include "graphics/device_context.h"
#include "graphics/surface.h"

namespace platform::window {

class ClientPels final : public graphics::DeviceListener,
                         public driver::PixelSource,
                         public driver::KeptClient {
 public:
  explicit ClientPels(driver::Driver& driver);

  const std::shared_ptr<graphics::Surface>& surface() const { return surface_; }

  // Main thread. A new size keeps the pels the old and new sizes share, anchored bottom-left;
  // false when memory ran out (the surface is then empty).
  bool Resize(LONG width, LONG height);
  void Erase();
  // Shows palette's entries from now on; returns how many of the 255 colours changed.
  LONG Realize(HPAL palette);

  // Any thread, from the device context.
  void Drawn() override;
  void PaletteAnimated(HPAL palette) override;

  // Main thread: whether anything changed since the last call.
  bool TakeChanged() { return changed_.exchange(false); }

  // PixelSource, main thread.
  SIZEL Size() const override { return SIZEL{width_, height_}; }
  ULONG BlankRgb() const override;
  bool Lend(driver::PelsReader show) const override;

  // KeptClient, any thread.
  ULONG Animations() const override { return animations_; }

 private:
  driver::Driver& driver_;
  std::shared_ptr<graphics::Surface> surface_;
  mutable std::mutex mutex_;  // guards lookup_ and realized_; lock order: common/handle_table.h
  std::array<ULONG, 256> lookup_;
  ULONG lookupVersion_ = 1;  // counts changes of lookup_
  HPAL realized_ = NULLHANDLE;
  // The surface's size, written by Resize on the main thread, read there without its lock.
  LONG width_ = 0;
  LONG height_ = 0;
  std::atomic<ULONG> animations_{0};
  std::atomic<bool> changed_{false};
};

}  // namespace platform::window
