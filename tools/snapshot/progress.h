// How far the picture is, as one line on standard error kept up to date in place:
//   huewhirl-snapshot: "a.png": drawing the figure, 3 s
//   huewhirl-snapshot: "a.png": 43 % (8,600 of 20,000 rows), 8 s left
// drawn at most ten times a second from the work done, and ended with a newline once the picture
// is complete, or before any other line the tool writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "options.h"
#include "output_file.h"

namespace snapshot {

class Progress {
 public:
  // unit: what total counts ("rows", "frames"). file: where the picture goes, whose name and,
  // with showBytes, bytes written the line shows. Off as options.progress asks, and always when
  // standard error is where the picture goes.
  Progress(const Options& options, const OutputFile& file, const char* unit, std::uint64_t total,
           bool showBytes);

  // While the program draws the figure, before the first unit: the time it has taken so far.
  void Drawing() {
    if (on_) ShowDrawing();
  }
  // done whole units, and part (0 to 1) of the next one.
  void Update(std::uint64_t done, double part = 0) {
    if (on_) Show(done, part);
  }
  // The time left is reckoned from the pace from here on, and not shown before: the work from here
  // goes at one pace (unlike a GIF's first frame, compressed, and the others, copied).
  void PaceFromHere();

 private:
  using Clock = std::chrono::steady_clock;

  void Show(std::uint64_t done, double part);
  void ShowDrawing();
  // Draws line in place of the last one, unless one was drawn less than a tenth of a second ago
  // and this one is not the last (complete).
  void Draw(std::string line, Clock::time_point now);
  std::string Prefix() const;
  std::string Line(std::uint64_t done, double work, Clock::time_point now) const;

  bool on_ = false;
  std::string name_;  // quoted
  const char* unit_;
  std::uint64_t total_;
  const OutputFile* bytes_;  // null: no bytes shown
  Clock::time_point start_;  // when the line was made
  Clock::time_point next_;   // the earliest time the line may be drawn again
  bool paced_ = false;
  Clock::time_point paceStart_;
  double paceWork_ = 0;    // the work done at paceStart_
  double work_ = 0;        // done and part, as last updated
  std::size_t drawn_ = 0;  // the length of the line as last drawn
};

// Ends the line shown, if any, so that what follows starts on a line of its own.
// Async-signal-safe.
void EndProgressLine();

}  // namespace snapshot
