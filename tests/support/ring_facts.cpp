// Prints the colour ring's facts, one KEY=VALUE a line, as the program's own code has them: the
// build writes them to ring.env for the scripts and configures the documents with them.
#include <cstdio>

#include "palette/cycler.h"
#include "ring.h"

// The documents say how many turns a second the ring makes, in whole turns.
static_assert(1000 % CYCLE_TICK_MS == 0);

int main() {
  std::printf("RING=%ld\nSTEP=%ld\nPERIOD=%ld\nTICK_MS=%lu\nTICKS_PER_SECOND=%lu\n",
              static_cast<long>(testing_support::RingSize()), static_cast<long>(RING_STEP),
              static_cast<long>(testing_support::RingPeriod()),
              static_cast<unsigned long>(CYCLE_TICK_MS),
              static_cast<unsigned long>(1000 / CYCLE_TICK_MS));
  return 0;
}
