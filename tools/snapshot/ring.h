// The colour ring as the program builds it, used to tell from a client's colours how far the
// ring has turned. The count of animations shown cannot tell: the cycler's first tick may come
// before the first paint realizes the palette, and is then shown but not counted.
#pragma once

#include <array>
#include <optional>

#include "picture.h"

namespace snapshot {

class Ring {
 public:
  Ring();

  // Ticks after which the ring is as built again.
  ULONG period() const { return period_; }
  // How many ticks (modulo the period) the ring has turned when lookup shows it.
  std::optional<ULONG> StateOf(const Lookup& lookup) const;
  bool Shows(const Lookup& lookup, ULONG state) const;

 private:
  std::array<ULONG, 255> colors_{};  // 0x00RRGGBB
  ULONG period_ = 0;
};

}  // namespace snapshot
