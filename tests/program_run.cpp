/*
 * Runs the program in a forked child on a headless display and carries two things back to the
 * parent: the exit status, and the script's notes by way of a temporary file named before the
 * fork. The child gathers the notes in memory and writes them as key=value lines when the program
 * finishes. The parent reads them once the child has ended, then deletes the file. A child that
 * dies before finishing therefore leaves no notes.
 */
#include "program_run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "child_process.h"
#include "harness/headless_run.h"

namespace testing_support {
namespace {

std::string notesPath;
Notes* childNotes = nullptr;

// Where this run's child leaves its notes: a file of its own, for the parent to read when it ended.
std::filesystem::path NotesFile() {
  // The counter keeps calls within one process apart even where the clock gives them the same
  // stamp.
  static std::atomic<unsigned> runs{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::filesystem::temp_directory_path() /
         ("huewhirl-notes-" + std::to_string(stamp) + "-" + std::to_string(++runs));
}

}  // namespace

std::string Fnv1a(const void* data, std::size_t size) {
  unsigned long long hash = 14695981039346656037ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Unsigned arithmetic wraps modulo 2^64, as the hash needs. A size of 0 gives the starting value
  // in hex.
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", hash);
  return text;
}

ProgramResult RunProgram(const platform::driver::HeadlessOptions& options, Script script) {
  const std::filesystem::path file = NotesFile();
  ProgramResult result;
  // A program that never ends is a failure, not a hang of the test.
  result.exitStatus = RunInChild(
      [&](const std::string& path) {
        notesPath = path;
        childNotes = new Notes;
        platform::harness::HeadlessRun run;
        run.options = options;
        run.script = [script](platform::driver::HeadlessDriver& display) {
          script(display, *childNotes);
        };
        // Captures nothing, and so reaches the path and the notes through the two globals set
        // above in the child.
        run.finish = [](int programResult) {
          std::ofstream out(notesPath, std::ios::binary | std::ios::trunc);
          for (const auto& [key, value] : childNotes->values) out << key << '=' << value << '\n';
          return programResult;
        };
        platform::harness::RunHeadless(std::move(run), HuewhirlMain);
      },
      std::chrono::seconds(120), file.string());
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Splits at the first equals sign, so a value may hold one but a key may not. A line break
    // inside a value would cut it short.
    auto eq = line.find('=');
    if (eq != std::string::npos) result.notes[line.substr(0, eq)] = line.substr(eq + 1);
  }
  in.close();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return result;
}

}  // namespace testing_support
