/*
 * Checks the colour ring that BuildColorRing writes into a 255-entry table: 147 entries in seven
 * ramps of 21. The cases pin entries at the ramp joins, the bounds and step of each component, the
 * untouched rest of the table, the closing of the ring from its last entry to its first, and that
 * a rebuild gives the same result.
 */
#include "palette/color_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

ULONG Rgb(ULONG red, ULONG green, ULONG blue) {
  return 0x01000000 | red << 16 | green << 8 | blue;
}

struct NamedEntry {
  int index;
  ULONG expected;
};

TEST(ColorRing, NamedEntriesAndTheSegmentJoins) {
  ULONG table[255] = {};
  ASSERT_EQ(BuildColorRing(table), 147);
  const NamedEntry cases[] = {
      {0, Rgb(180, 180, 180)},  {1, Rgb(174, 174, 180)},  {20, Rgb(60, 60, 180)},
      {21, Rgb(60, 60, 180)},   {41, Rgb(180, 60, 180)},  {42, Rgb(180, 60, 180)},
      {62, Rgb(180, 60, 60)},   {63, Rgb(180, 60, 60)},   {83, Rgb(180, 180, 60)},
      {84, Rgb(180, 180, 60)},  {104, Rgb(60, 180, 60)},  {105, Rgb(60, 180, 60)},
      {125, Rgb(60, 180, 180)}, {126, Rgb(60, 180, 180)}, {146, Rgb(180, 180, 180)},
      {22, Rgb(66, 60, 180)},   {43, Rgb(180, 60, 174)},  {127, Rgb(66, 180, 180)},
  };
  for (const NamedEntry& entry : cases) {
    EXPECT_EQ(table[entry.index], entry.expected) << "entry " << entry.index;
  }
}

TEST(ColorRing, EveryEntryIsReservedGreyScaleBoundedAndOnlyTheRingIsWritten) {
  ULONG table[255] = {};
  BuildColorRing(table);
  std::set<ULONG> distinct;
  for (int i = 0; i < 147; ++i) {
    EXPECT_EQ(table[i] >> 24, 0x01u) << i;
    for (int shift : {16, 8, 0}) {
      ULONG component = table[i] >> shift & 0xFF;
      EXPECT_GE(component, 60u) << i;
      EXPECT_LE(component, 180u) << i;
      // Components run from 60 to 180 in steps of 6, which makes 20 steps and so 21 entries a
      // ramp.
      EXPECT_EQ(component % 6, 0u) << i;
    }
    distinct.insert(table[i]);
  }
  // Each of the seven ramps starts with the colour the one before it ended on, as entries 20 and
  // 21 do, and entry 146 equals entry 0: 147 - 7 = 140.
  EXPECT_EQ(distinct.size(), 140u);
  EXPECT_TRUE(std::all_of(table + 147, table + 255, [](ULONG e) { return e == 0; }));
  // Neighbours differ by one ramp step in one component at most: the ring has no seam.
  for (int i = 0; i < 147; ++i) {
    ULONG a = table[i], b = table[(i + 1) % 147];
    int changed = 0;
    for (int shift : {16, 8, 0}) {
      int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
      EXPECT_LE(std::abs(d), 6) << i;
      changed += d != 0;
    }
    // Two components may move together: entry 0 to entry 1 goes from (180, 180, 180) to (174, 174,
    // 180).
    EXPECT_LE(changed, 2) << i;
  }
}

TEST(ColorRing, BuildingTwiceWritesTheSameRing) {
  ULONG first[255] = {}, second[255] = {};
  BuildColorRing(first);
  std::fill(std::begin(second), std::end(second), 0);
  BuildColorRing(second);
  // This build runs over a table that already holds the ring, so its result must not depend on a
  // zeroed table.
  EXPECT_EQ(BuildColorRing(second), 147);
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(second)));
}

}  // namespace
