#include "child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {
namespace {

constexpr const char* kChildVariable = "HUEWHIRL_TEST_CHILD";
constexpr const char* kSharedVariable = "HUEWHIRL_TEST_CHILD_SHARED";

// The request of the current test this process is to do: -1 in the parent.
int ChildRequest() {
  const char* value = std::getenv(kChildVariable);
  return value != nullptr ? std::atoi(value) : -1;
}

std::string CurrentTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "";
}

// The current test's requests so far, counted afresh at each start of a test (a repeated run
// starts the same test again; its child runs it once).
int requests = 0;

struct RequestCount : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { requests = 0; }
};

const bool counting = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RequestCount);
  return true;
}();

int NextRequest() {
  return requests++;
}

std::string Quoted(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int RunInChild(const std::function<void(const std::string&)>& child, std::chrono::seconds timeout,
               const std::string& shared) {
  const int request = NextRequest();
  if (const int wanted = ChildRequest(); wanted >= 0) {
    // The child of an earlier or later request: only its own work is done here.
    if (wanted != request) return -1;
    const char* given = std::getenv(kSharedVariable);
    child(given != nullptr ? given : "");
    std::fflush(nullptr);
    std::_Exit(99);
  }
  char self[MAX_PATH];
  if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return -1;
  std::string command = Quoted(self) + " " + Quoted("--gtest_filter=" + CurrentTest());
  // The child's own test report is not this test's: what it says goes nowhere.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE none =
      CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = none;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetEnvironmentVariableA(kChildVariable, std::to_string(request).c_str());
  SetEnvironmentVariableA(kSharedVariable, shared.c_str());
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &start, &process);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  SetEnvironmentVariableA(kSharedVariable, nullptr);
  CloseHandle(none);
  if (!started) return -1;
  CloseHandle(process.hThread);
  DWORD status = 0;
  const DWORD waited =
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count() * 1000));
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return -1;
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

int ExitStatusOf(void (*child)()) {
  return RunInChild([child](const std::string&) { child(); }, std::chrono::seconds(120));
}

}  // namespace testing_support
