// Allocation failures on demand, for tests of what the code does when memory runs out: the test
// binary replaces operator new, and the calling thread can have its allocations fail.
#pragma once

#include <cstddef>

namespace testing_support {

// From now on, the calling thread's allocations through operator new fail (std::bad_alloc, or
// nullptr for the nothrow forms): the count-th one from now only, or every one from it on.
void FailAllocation(std::size_t count, bool onward = false);
// Stops failing; whether a failure was due, that is, whether the count-th allocation came.
bool StopFailing();

}  // namespace testing_support
