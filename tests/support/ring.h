// The colour ring's size and period as the program's own code has them, for the tests, tools and
// documents that use them. The tests that check them (color_ring_test, cycler_test) compare the
// code with literals instead.
#pragma once

#include "platform/types.h"

namespace testing_support {

// The entries BuildColorRing writes.
LONG RingSize();
// The ticks after which the cycler, turning by RING_STEP a tick, has the ring as built again.
LONG RingPeriod();

}  // namespace testing_support
