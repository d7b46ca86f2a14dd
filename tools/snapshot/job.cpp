#include "job.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "common/message_line.h"
#include "gif_writer.h"
#include "harness/headless_run.h"
#include "memory_room.h"
#include "palette/cycler.h"
#include "png_writer.h"

namespace snapshot {
namespace {

using platform::driver::HeadlessDriver;

// The cycler's pause between ticks, in a GIF's hundredths of a second.
static_assert(CYCLE_TICK_MS % 10 == 0);
constexpr int kGifFrameDelay = CYCLE_TICK_MS / 10;

std::string TimedOut(const char* what) {
  return std::string("the program did not ") + what + " within " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDeadline).count()) + " s";
}

// How often the line is drawn again while the program draws the figure.
constexpr auto kRedrawWhileDrawing = std::chrono::milliseconds(100);

const char kRedrawn[] = "the client area was redrawn while the colours turned";

}  // namespace

void Job::Run(HeadlessDriver& display) {
  try {
    error_ = Render(display);
  } catch (const std::bad_alloc&) {
    error_ = CannotAllocate(options_, needed_);
  }
  // As a user would end it; the program then ends the process, which calls Finish.
  display.Close();
  watchdog_.Arm(kDeadline, [this] { Expire(); });
}

int Job::Finish(int programResult) {
  if (!watchdog_.Claim()) {
    for (;;) pause();  // the deadline passed first and is ending the process
  }
  // Closing the window ends the program with 1.
  if (error_.empty() && programResult != 1) {
    error_ = "the program ended with result code " + std::to_string(programResult);
  }
  if (error_.empty() && file_->Commit(error_)) {
    EndProgressLine();
    return 0;
  }
  error_ += file_->Discard();
  EndProgressLine();
  platform::WriteMessageLine(error_);
  return 2;
}

void Job::Expire() {
  const std::string left = file_->Discard();
  EndProgressLine();
  platform::WriteMessageLine(
      (error_.empty() ? TimedOut("end after its window was closed") : error_) + left);
  std::fflush(nullptr);
  _exit(2);
}

std::string Job::Render(HeadlessDriver& display) {
  const bool png = options_.format == Format::Png;
  // One line from the start, the drawing included.
  Progress progress(options_, *file_, png ? "rows" : "frames",
                    png ? static_cast<std::uint64_t>(options_.height) : ring_.period(), !png);
  if (std::string error = TakeDrawing(display, progress); !error.empty()) return error;
  switch (options_.format) {
    case Format::Png:
      return RenderPng(display, progress);
    case Format::Gif:
      return RenderGif(display, progress);
  }
  return "no writer for this format";
}

bool Job::ViewPels(HeadlessDriver& display, const std::function<void(const Picture&)>& use) {
  bool current = false;
  const bool read = display.ViewClient([&](const platform::driver::IndexedView& view) {
    current = view.width == options_.width && view.height == options_.height &&
              view.animations == animations_;
    if (current) use(Picture{view.width, view.height, view.indices, &lookup_, view.drawings});
  });
  return read && current;
}

bool Job::StillDrawn(HeadlessDriver& display) {
  bool same = false;
  return ViewPels(display,
                  [&](const Picture& p) {
                    same = p.drawings == drawings_ ||
                           Fingerprint(p.indices, static_cast<std::size_t>(p.width) * p.height) ==
                               drawn_;
                  }) &&
         same;
}

// The client area once the first drawing pass for the window's size is done. The pels stay
// where the program drew them; only their fingerprint is kept.
std::string Job::TakeDrawing(HeadlessDriver& display, Progress& progress) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (progress.Drawing(); !platform::harness::WaitIdle(kRedrawWhileDrawing); progress.Drawing()) {
    if (std::chrono::steady_clock::now() >= deadline) return TimedOut("finish drawing");
  }
  const auto client = display.ReadClient();
  // The program's surface comes out empty, or the frame smaller, when memory ran short.
  if (client.width != options_.width || client.height != options_.height) {
    return CannotAllocate(options_, needed_);
  }
  const auto state = ring_.StateOf(client.lookup);
  if (!state) return "the client area does not show the colour ring";
  lookup_ = client.lookup;
  state_ = *state;
  animations_ = client.animations;
  if (!ViewPels(display, [&](const Picture& p) {
        drawn_ = Fingerprint(p.indices, static_cast<std::size_t>(p.width) * p.height);
        drawings_ = p.drawings;
      })) {
    return "the client area changed after it was shown";
  }
  return {};
}

// Advances virtual time tick by tick until the ring has turned to state (modulo its period).
std::string Job::TurnTo(HeadlessDriver& display, ULONG state) {
  const ULONG ticks = (state + ring_.period() - state_) % ring_.period();
  if (ticks == 0) return {};
  if (!platform::harness::AdvanceTime(ticks, CYCLE_TICK_MS, kDeadline)) return TimedOut("settle");
  const auto client = display.ReadClient();
  // Each tick shown once, and as the ring turns.
  if (client.animations != animations_ + ticks) {
    return "the colours turned " + std::to_string(client.animations - animations_) +
           " times instead of " + std::to_string(ticks);
  }
  if (!ring_.Shows(client.lookup, state)) return "the colours did not turn as the ring does";
  lookup_ = client.lookup;
  state_ = state;
  animations_ = client.animations;
  // Only the colours may move: the pels are what was drawn.
  if (client.width != options_.width || client.height != options_.height || !StillDrawn(display)) {
    return kRedrawn;
  }
  return {};
}

// Rows go from the program's surface through the colours into the encoder, one at a time.
std::string Job::RenderPng(HeadlessDriver& display, Progress& progress) {
  if (std::string error = TurnTo(display, options_.ringState); !error.empty()) return error;
  std::string error;
  progress.PaceFromHere();
  if (!ViewPels(display, [&](const Picture& p) { WritePng(*file_, p, progress, error); })) {
    return kRedrawn;
  }
  return error;
}

std::string Job::RenderGif(HeadlessDriver& display, Progress& progress) {
  GifWriter gif(*file_, options_.width, options_.height);
  std::string error;
  if (error = TurnTo(display, 0); !error.empty()) return error;
  if (!ViewPels(display, [&](const Picture& p) {
        gif.FirstFrame(
            p, kGifFrameDelay, [&](double part) { progress.Update(0, part); }, error);
      })) {
    return kRedrawn;
  }
  if (!error.empty()) return error;
  // The first frame was compressed; the others repeat its bytes, at a pace of their own.
  progress.Update(1);
  progress.PaceFromHere();
  for (ULONG state = 1; error.empty() && state < ring_.period(); ++state) {
    if (error = TurnTo(display, state); error.empty()) {
      if (gif.NextFrame(lookup_, kGifFrameDelay, error)) progress.Update(state + 1);
    }
  }
  if (error.empty()) gif.End(error);
  return error;
}

}  // namespace snapshot
