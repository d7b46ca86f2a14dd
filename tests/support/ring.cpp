/*
 * Runs the program's own ring builder once, keeps its count, and derives the period from it by
 * greatest common divisor.
 */
#include "ring.h"

#include <numeric>

#include "palette/color_ring.h"
#include "palette/cycler.h"

namespace testing_support {

LONG RingSize() {
  static const LONG size = [] {
    ULONG table[255];
    return BuildColorRing(table);
  }();
  return size;
}

LONG RingPeriod() {
  const LONG size = RingSize();
  return size / std::gcd(size, RING_STEP);
}

}  // namespace testing_support
