// The colour ring: seven gradients of 21 entries from light grey through blue, magenta, red,
// yellow, green and cyan back to the same grey.
#pragma once

#include "platform/types.h"

// Room for 255 entries; only the first colorCount are used.
extern ULONG colorTable[255];
extern LONG colorCount;

// Fills table from index 0 and returns the number of entries written (147).
LONG BuildColorRing(ULONG* table);
