#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "common/message_line.h"

namespace snapshot {
namespace {

using platform::Quote;

using namespace std::chrono_literals;

// On its own, the line waits this long: a picture done sooner shows none.
constexpr auto kQuietStart = 1s;
constexpr auto kRedrawEvery = 100ms;
// How long the pace must have been watched before it says how long is left.
constexpr auto kPaceWatched = 500ms;

// Whether a line is shown and not yet ended: read by signal handlers, so lock-free.
std::atomic<bool> lineOpen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void WriteAll(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = write(STDERR_FILENO, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}

// 20000 as "20,000", as the line is read whatever the locale.
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string Megabytes(std::uint64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / 1e6;
  if (megabytes >= 10) return Grouped(static_cast<std::uint64_t>(megabytes)) + " MB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", megabytes);
  return text;
}

std::string Duration(double seconds) {
  const auto whole = static_cast<std::uint64_t>(std::ceil(seconds));
  if (whole < 60) return std::to_string(whole) + " s";
  if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

// The terminal's width, 0 when unknown (not a terminal).
std::size_t Columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

Progress::Progress(const Options& options, const OutputFile& file, const char* unit,
                   std::uint64_t total, bool showBytes)
    : name_(Quote(options.path)),
      unit_(unit),
      total_(total),
      bytes_(showBytes ? &file : nullptr),
      start_(Clock::now()),
      next_(start_) {
  const bool wanted = options.progress == ProgressMode::Always ||
                      (options.progress == ProgressMode::Auto && isatty(STDERR_FILENO) == 1);
  on_ = wanted && !file.Is(STDERR_FILENO);
  if (options.progress == ProgressMode::Auto) next_ += kQuietStart;
}

void Progress::PaceFromHere() {
  paced_ = true;
  paceStart_ = Clock::now();
  paceWork_ = work_;
}

void Progress::ShowDrawing() {
  const auto now = Clock::now();
  if (now < next_) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
  Draw(Prefix() + "drawing the figure, " + Duration(static_cast<double>(seconds)), now);
}

void Progress::Show(std::uint64_t done, double part) {
  const bool complete = done >= total_;
  work_ = complete ? static_cast<double>(total_) : static_cast<double>(done) + part;
  const auto now = Clock::now();
  // The last line is drawn whenever one was drawn before it.
  if (now < next_ && !(complete && drawn_ > 0)) return;
  Draw(Line(done, work_, now), now);
  if (complete) on_ = false;
}

void Progress::Draw(std::string line, Clock::time_point now) {
  next_ = now + kRedrawEvery;
  if (const std::size_t columns = Columns(); columns > 0 && line.size() >= columns) {
    // A line as wide as the terminal would wrap, and the carriage return then go back to the
    // start of its last row only.
    const auto name = line.find(name_ + ": ");
    if (name != std::string::npos) line.erase(name, name_.size() + 2);
    if (line.size() >= columns) line.resize(columns - 1);
  }
  const std::size_t length = line.size();
  // Spaces over what is left of a longer line before.
  if (drawn_ > length) line.append(drawn_ - length, ' ');
  line.insert(0, 1, '\r');
  drawn_ = length;
  lineOpen.store(true);
  WriteAll(line.data(), line.size());
}

// Begins as the program's message lines do.
std::string Progress::Prefix() const {
  return std::string(program_invocation_short_name) + ": " + name_ + ": ";
}

std::string Progress::Line(std::uint64_t done, double work, Clock::time_point now) const {
  const bool complete = done >= total_;
  const auto percent = complete ? 100 : static_cast<int>(std::min(99.0, 100 * work / total_));
  std::string line = Prefix() + std::to_string(percent) + " % (" + Grouped(std::min(done, total_)) +
                     " of " + Grouped(total_) + " " + unit_;
  if (bytes_ != nullptr) line += ", " + Megabytes(bytes_->Written());
  line += ")";
  const std::chrono::duration<double> watched = now - paceStart_;
  if (paced_ && !complete && watched >= kPaceWatched && work > paceWork_) {
    const double left = (total_ - work) * watched.count() / (work - paceWork_);
    line += ", " + Duration(left) + " left";
  }
  return line;
}

void EndProgressLine() {
  if (lineOpen.exchange(false)) WriteAll("\n", 1);
}

}  // namespace snapshot
