// huewhirl-snapshot: runs the program, unchanged, on the in-memory display and writes what its
// window shows, as a PNG of one colour state or an animated GIF of the whole loop.
#include <malloc.h>

#include <cstdio>
#include <memory>

#include "app/startup.h"
#include "common/message_line.h"
#include "common/standard_streams.h"
#include "harness/headless_run.h"
#include "interrupt.h"
#include "job.h"
#include "memory_room.h"
#include "options.h"
#include "out_of_memory.h"
#include "output_file.h"
#include "ring.h"

namespace {

int Refuse(const std::string& message) {
  platform::WriteMessageLine(message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardDescriptorsOpen();
  // One heap for every thread: the painters and compressors allocate little, and each further
  // arena of the C library's reserves 64 MiB of address space, so under ulimit -v the number that
  // contention happened to make decided whether a picture that fits could be had.
  mallopt(M_ARENA_MAX, 1);
  const snapshot::Ring ring;
  const snapshot::ParsedArguments parsed = snapshot::ParseArguments(argc, argv, ring.period());
  if (parsed.help) {
    std::fputs(snapshot::Usage(ring.period()).c_str(), stdout);
    return 0;
  }
  if (parsed.version) {
    std::fputs(snapshot::Version().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) return Refuse(parsed.error);
  const snapshot::Options& options = parsed.options;

  // Everything that can be checked is checked before the program starts.
  std::string error;
  snapshot::interrupt::Install();
  auto file = snapshot::OutputFile::Create(options.path, error);
  if (!file) return Refuse(error);
  const std::uint64_t needed = snapshot::MemoryNeeded(options, !file->CanReadBack());
  if (error = snapshot::CheckMemory(options, needed); !error.empty()) {
    return Refuse(error + file->Discard());
  }
  snapshot::out_of_memory::Install(snapshot::CannotAllocate(options, needed));
  auto job = std::make_shared<snapshot::Job>(options, ring, std::move(file), needed);

  using platform::driver::HeadlessDriver;
  platform::harness::HeadlessRun run;
  run.options.clientWidth = options.width;
  run.options.clientHeight = options.height;
  // The job reads the pels in place: no copy of them at each present.
  run.options.keepPels = false;
  // Room for the frame's decoration, so that the shell gives the client all it asks for.
  run.options.screenWidth = options.width + 2 * HeadlessDriver::kBorder;
  run.options.screenHeight =
      options.height + 2 * HeadlessDriver::kBorder + HeadlessDriver::kTitleBar;
  run.script = [job](HeadlessDriver& display) { job->Run(display); };
  run.finish = [job](int programResult) { return job->Finish(programResult); };
  platform::harness::RunHeadless(std::move(run), HuewhirlMain);
}
