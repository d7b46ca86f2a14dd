#include "output_processes/restart_budget.h"

#include <gtest/gtest.h>

namespace platform::output_processes {
namespace {

struct Spending {
  long atMs;
  bool granted;
};

TEST(RestartBudget, AFewStartsAMinuteThenNoneUntilTheOldestIsAMinuteOld) {
  static_assert(kRestartsPerMinute == 3, "the table below spends three");
  const Spending table[] = {
      {0, true},       {10, true},      {20, true},  // three in a minute
      {30, false},     {59'999, false},              // a refusal spends nothing
      {60'000, true},                                // the first is a minute old
      {60'001, false}, {60'010, true},               // the second is, a little later
      {60'011, false},
  };
  RestartBudget budget;
  for (const Spending& spending : table) {
    EXPECT_EQ(budget.Spend(spending.atMs), spending.granted) << "at " << spending.atMs << " ms";
  }
}

TEST(RestartBudget, EachOutputHasItsOwn) {
  RestartBudget one, other;
  for (int i = 0; i < kRestartsPerMinute; ++i) ASSERT_TRUE(one.Spend(i));
  EXPECT_FALSE(one.Spend(100));
  EXPECT_TRUE(other.Spend(100));
}

}  // namespace
}  // namespace platform::output_processes
