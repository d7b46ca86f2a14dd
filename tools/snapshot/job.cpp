#include "job.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "gif_writer.h"
#include "host/headless_run.h"
#include "png_writer.h"

namespace snapshot {
namespace {

using platform::driver::HeadlessDriver;

constexpr ULONG kTickMs = 20;      // the cycler's pause between ticks
constexpr int kGifFrameDelay = 2;  // the same, in a GIF's hundredths of a second

std::string SizeText(const Options& options) {
  return std::to_string(options.width) + "x" + std::to_string(options.height);
}

std::string CannotAllocate(const Options& options) {
  return "cannot allocate a " + SizeText(options) + " picture";
}

std::string TimedOut(const char* what) {
  return std::string("the program did not ") + what + " within " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDeadline).count()) + " s";
}

void Report(const std::string& message) {
  std::fprintf(stderr, "huewhirl-snapshot: %s\n", message.c_str());
}

}  // namespace

std::unique_ptr<Job> Job::Create(const Options& options, const Ring& ring,
                                 std::unique_ptr<OutputFile> file, std::string& error) {
  const std::size_t pels = static_cast<std::size_t>(options.width) * options.height;
  std::unique_ptr<BYTE[]> indices(new (std::nothrow) BYTE[pels]);
  std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[3 * static_cast<std::size_t>(options.width)]);
  if (!indices || !row) {
    error = CannotAllocate(options);
    return nullptr;
  }
  return std::unique_ptr<Job>(
      new Job(options, ring, std::move(file), std::move(indices), std::move(row)));
}

void Job::Run(HeadlessDriver& display) {
  try {
    error_ = Render(display);
  } catch (const std::bad_alloc&) {
    error_ = CannotAllocate(options_);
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
  if (error_.empty() && file_->Commit(error_)) return 0;
  file_->Discard();
  Report(error_);
  return 2;
}

void Job::Expire() {
  file_->Discard();
  Report(error_.empty() ? TimedOut("end after its window was closed") : error_);
  std::fflush(nullptr);
  _exit(2);
}

std::string Job::Render(HeadlessDriver& display) {
  if (std::string error = TakeDrawing(display); !error.empty()) return error;
  return options_.format == Format::Png ? RenderPng(display) : RenderGif(display);
}

// The client area once the first drawing pass for the window's size is done.
std::string Job::TakeDrawing(HeadlessDriver& display) {
  if (!platform::host::WaitIdle(kDeadline)) return TimedOut("finish drawing");
  const auto client = display.ReadClient();
  // The program's surface comes out empty, or the frame smaller, when memory ran short.
  if (client.width != options_.width || client.height != options_.height) {
    return CannotAllocate(options_);
  }
  const auto state = ring_.StateOf(client.lookup);
  if (!state) return "the client area does not show the colour ring";
  std::memcpy(indices_.get(), client.indices.data(), client.indices.size());
  lookup_ = client.lookup;
  state_ = *state;
  animations_ = client.animations;
  return {};
}

// Advances virtual time tick by tick until the ring has turned to state (modulo its period).
std::string Job::TurnTo(HeadlessDriver& display, ULONG state) {
  const ULONG ticks = (state + ring_.period() - state_) % ring_.period();
  if (ticks == 0) return {};
  if (!platform::host::AdvanceTime(ticks, kTickMs, kDeadline)) return TimedOut("settle");
  const auto client = display.ReadClient();
  // Each tick shown once, and as the ring turns.
  if (client.animations != animations_ + ticks) {
    return "the colours turned " + std::to_string(client.animations - animations_) +
           " times instead of " + std::to_string(ticks);
  }
  if (!ring_.Shows(client.lookup, state)) return "the colours did not turn as the ring does";
  // Only the colours may move: the pels are what was drawn.
  if (client.width != options_.width || client.height != options_.height ||
      std::memcmp(client.indices.data(), indices_.get(), client.indices.size()) != 0) {
    return "the client area was redrawn while the colours turned";
  }
  lookup_ = client.lookup;
  state_ = state;
  animations_ = client.animations;
  return {};
}

std::string Job::RenderPng(HeadlessDriver& display) {
  if (std::string error = TurnTo(display, options_.ringState); !error.empty()) return error;
  std::string error;
  WritePng(*file_, Picture{options_.width, options_.height, indices_.get(), &lookup_}, row_.get(),
           error);
  return error;
}

std::string Job::RenderGif(HeadlessDriver& display) {
  GifWriter gif;
  std::string error;
  if (!gif.Begin(*file_, options_.width, options_.height, error)) return error;
  for (ULONG state = 0; state < ring_.period(); ++state) {
    if (error = TurnTo(display, state); !error.empty()) return error;
    const Picture picture{options_.width, options_.height, indices_.get(), &lookup_};
    if (!gif.AddFrame(picture, kGifFrameDelay, error)) return error;
  }
  gif.End(error);
  return error;
}

}  // namespace snapshot
