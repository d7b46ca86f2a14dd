// Runs the whole program on the headless display in a child process, with a script playing the
// user, and brings back the result code and what the script noted.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "driver/headless/headless_driver.h"

namespace testing_support {

struct Notes {
  std::map<std::string, std::string> values;
  void Set(const std::string& key, const std::string& value) { values[key] = value; }
  void Set(const std::string& key, unsigned long value) { values[key] = std::to_string(value); }
};

struct ProgramResult {
  int exitStatus = -1;  // the process's exit code, or -1 when it did not exit normally
  std::map<std::string, std::string> notes;
  std::string Note(const std::string& key) const {
    auto it = notes.find(key);
    return it != notes.end() ? it->second : "<missing " + key + ">";
  }
};

using Script = std::function<void(platform::driver::HeadlessDriver&, Notes&)>;

ProgramResult RunProgram(const platform::driver::HeadlessOptions& options, Script script);

// FNV-1a, 64 bits, as hex.
std::string Fnv1a(const void* data, std::size_t size);

}  // namespace testing_support
