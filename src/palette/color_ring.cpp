/*
 * Builds the ring from seven segments, whose channels either ramp between 60 and 180 or hold one
 * of the two. Each segment ends on the colour the next begins with, and the last meets the first,
 * so that rotation shows no jump.
 */
#include "palette/color_ring.h"

ULONG colorTable[255];
LONG colorCount = 0;

namespace {

enum RAMP { FIXED_LOW, FIXED_HIGH, UP, DOWN };

struct SEGMENT {
  RAMP red, green, blue;
};

const SEGMENT segments[7] = {
    {DOWN, DOWN, FIXED_HIGH},     {UP, FIXED_LOW, FIXED_HIGH},   {FIXED_HIGH, FIXED_LOW, DOWN},
    {FIXED_HIGH, UP, FIXED_LOW},  {DOWN, FIXED_HIGH, FIXED_LOW}, {FIXED_LOW, FIXED_HIGH, UP},
    {UP, FIXED_HIGH, FIXED_HIGH},
};

// With j from 10 to 30, UP runs from 60 to 180 and DOWN from 180 to 60.
ULONG RampValue(RAMP ramp, ULONG j) {
  switch (ramp) {
    case FIXED_LOW:
      return 60;
    case FIXED_HIGH:
      return 180;
    case UP:
      return 6 * j;
    case DOWN:
      return 6 * (40 - j);
  }
  return 0;
}

}  // namespace

LONG BuildColorRing(ULONG* table) {
  LONG index = 0;
  for (const SEGMENT& segment : segments) {
    for (ULONG j = 10; j <= 30; j++) {
      table[index++] = 0x01000000 + RampValue(segment.red, j) * 65536 +
                       RampValue(segment.green, j) * 256 + RampValue(segment.blue, j);
    }
  }
  return index;
}
