// One run of the tool: plays the user on the headless display while the program runs, reads the
// client area at the colour states asked for and writes them; then closes the window.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "driver/headless/headless_driver.h"
#include "options.h"
#include "output_file.h"
#include "picture.h"
#include "ring.h"
#include "watchdog.h"

namespace snapshot {

// How long any one wait on the program may take.
inline constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(60);

class Job {
 public:
  // Reserves the memory the pictures need; null with a reason when it is not there.
  static std::unique_ptr<Job> Create(const Options& options, const Ring& ring,
                                     std::unique_ptr<OutputFile> file, std::string& error);

  // The script's thread, while the program runs.
  void Run(platform::driver::HeadlessDriver& display);
  // Once the program ended: the process's exit status.
  int Finish(int programResult);

 private:
  Job(const Options& options, const Ring& ring, std::unique_ptr<OutputFile> file,
      std::unique_ptr<BYTE[]> indices, std::unique_ptr<BYTE[]> row)
      : options_(options),
        ring_(ring),
        file_(std::move(file)),
        indices_(std::move(indices)),
        row_(std::move(row)) {}

  // Each returns an empty string on success, else what went wrong.
  std::string Render(platform::driver::HeadlessDriver& display);
  std::string TakeDrawing(platform::driver::HeadlessDriver& display);
  std::string TurnTo(platform::driver::HeadlessDriver& display, ULONG state);
  std::string RenderPng(platform::driver::HeadlessDriver& display);
  std::string RenderGif(platform::driver::HeadlessDriver& display);
  // Ends the process on the watchdog's behalf.
  [[noreturn]] void Expire();

  const Options options_;
  const Ring ring_;
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<BYTE[]> indices_;  // the drawn client area, top row first
  std::unique_ptr<BYTE[]> row_;      // scratch for one row of RGB
  Lookup lookup_{};                  // the colours shown now
  ULONG state_ = 0;                  // ticks the ring has turned, modulo its period
  ULONG animations_ = 0;             // palette animations shown, as last read
  std::string error_;                // set by the script, read by Finish after it returned
  Watchdog watchdog_;
};

}  // namespace snapshot
