// A piece of a test run in a child process of its own, as the program's end takes the whole
// process with it. POSIX forks; Windows, which cannot, runs this test binary again with the
// current test alone, and there the test's call-th request does the work (posix/, win32/).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

// Runs child() in a child process and returns the status it ended with (99 when it returned),
// or -1 when it did not end normally.
int ExitStatusOf(void (*child)());

// The same, in general: child(shared) runs in the child, which then ends with 99, shared being
// what the parent gave (a file's name, say); the parent waits up to timeout (killing it after)
// and returns its exit status, or -1. Requests are counted per test, so that a test may make
// several, each doing its own work.
int RunInChild(const std::function<void(const std::string& shared)>& child,
               std::chrono::seconds timeout, const std::string& shared = "");

}  // namespace testing_support
