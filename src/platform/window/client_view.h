// What a client window shows: its index surface and the colours its realized palette gives the
// indices. Drawing threads and the cycler mark it changed; the main thread presents it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/device_context.h"
#include "graphics/expand.h"
#include "graphics/surface.h"

namespace platform::driver {
class Driver;
}

namespace platform::window {

class ClientView final : public graphics::DeviceListener {
 public:
  explicit ClientView(driver::Driver& driver);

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

  // Writes the client's colours, top row first, into width x height pixels of 0x00RRGGBB, or'ed
  // with alpha (0xFF000000 for a surface whose top byte is opacity), with the given row stride;
  // pixels beyond the surface get the window colour. False, writing nothing, while a drawing
  // pass is writing the surface: a later change will follow.
  bool Expand(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha = 0);

  // For hosts that read the screen back: the indices (top row first) and the colours they show.
  struct Snapshot {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> indices;
    std::array<ULONG, 256> lookup{};
    ULONG animations = 0;  // palette animations shown so far
  };
  Snapshot Read() const;

 private:
  driver::Driver& driver_;
  std::shared_ptr<graphics::Surface> surface_;
  mutable std::mutex mutex_;  // guards lookup_ and realized_
  std::array<ULONG, 256> lookup_;
  ULONG lookupVersion_ = 1;  // counts changes of lookup_
  HPAL realized_ = NULLHANDLE;
  // Main thread only (Expand).
  graphics::PairLookup pairs_;
  ULONG pairsVersion_ = 0;
  ULONG pairsAlpha_ = 0;
  std::atomic<ULONG> animations_{0};
  std::atomic<bool> changed_{false};
};

}  // namespace platform::window
