/*
 * Keeps the ring's colours as built and finds a lookup's rotation by comparing it with each
 * possible one in turn.
 */
#include "ring.h"

#include "palette/color_ring.h"
#include "palette/cycler.h"

namespace snapshot {

Ring::Ring() {
  ULONG entries[255];
  period_ = static_cast<ULONG>(BuildColorRing(entries));
  // The top byte is cleared so that entries compare equal to a Lookup's 0x00RRGGBB values.
  for (ULONG i = 0; i < period_; ++i) colors_[i] = entries[i] & 0xFFFFFF;
}

bool Ring::Shows(const Lookup& lookup, ULONG state) const {
  // Each tick, index k takes the colour index k + RING_STEP had.
  const ULONG shift = (state % period_) * RING_STEP % period_;
  for (ULONG k = 0; k < period_; ++k) {
    if (lookup[k] != colors_[(k + shift) % period_]) return false;
  }
  return true;
}

std::optional<ULONG> Ring::StateOf(const Lookup& lookup) const {
  for (ULONG state = 0; state < period_; ++state) {
    if (Shows(lookup, state)) return state;
  }
  return std::nullopt;
}

}  // namespace snapshot
