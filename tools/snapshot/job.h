// One run of the tool: plays the user on the headless display while the program runs, reads the
// client area at the colour states asked for and writes them; then closes the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/headless/headless_driver.h"
#include "options.h"
#include "output_file.h"
#include "picture.h"
#include "progress.h"
#include "ring.h"
#include "watchdog.h"

namespace snapshot {

// How long any one wait on the program may take.
inline constexpr std::chrono::milliseconds kDeadline = std::chrono::seconds(60);

class Job {
 public:
  // needed: what the picture takes of memory, for the line when it cannot be had.
  Job(const Options& options, const Ring& ring, std::unique_ptr<OutputFile> file,
      std::uint64_t needed)
      : options_(options), ring_(ring), file_(std::move(file)), needed_(needed) {}

  // The script's thread, while the program runs.
  void Run(platform::driver::HeadlessDriver& display);
  // Once the program ended: the process's exit status.
  int Finish(int programResult);

 private:
  // Each returns an empty string on success, else what went wrong.
  std::string Render(platform::driver::HeadlessDriver& display);
  std::string TakeDrawing(platform::driver::HeadlessDriver& display, Progress& progress);
  std::string TurnTo(platform::driver::HeadlessDriver& display, ULONG state);
  std::string RenderPng(platform::driver::HeadlessDriver& display, Progress& progress);
  std::string RenderGif(platform::driver::HeadlessDriver& display, Progress& progress);
  // Calls use with the client's pels in place, with the colours shown; false when they cannot
  // be read or are no longer those the program presented last.
  bool ViewPels(platform::driver::HeadlessDriver& display,
                const std::function<void(const Picture&)>& use);
  // Whether the pels are still those of the drawing taken: at once while nothing drew, else
  // by their fingerprint.
  bool StillDrawn(platform::driver::HeadlessDriver& display);
  // Ends the process on the watchdog's behalf.
  [[noreturn]] void Expire();

  const Options options_;
  const Ring ring_;
  std::unique_ptr<OutputFile> file_;
  const std::uint64_t needed_;
  std::uint64_t drawn_ = 0;  // the drawn client area's fingerprint
  ULONG drawings_ = 0;       // the client's count of drawings when it was taken
  Lookup lookup_{};          // the colours shown now
  ULONG state_ = 0;          // ticks the ring has turned, modulo its period
  ULONG animations_ = 0;     // palette animations shown, as last read
  std::string error_;        // set by the script, read by Finish after it returned
  Watchdog watchdog_;
};

}  // namespace snapshot
