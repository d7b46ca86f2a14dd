// Presenting one tick: expanding the figure's index surface at 1920x1080 and 3840x2160 through
// the turning ring into 32-bit pixels, against a streaming-store write of the same bytes (the
// floor: every pel written once) and SDL's INDEX8 -> XRGB8888 blit, all in the same run.
//
// Ours also the way a presenter gets the pels, through the hand-off (PixelSource::Lend into
// PelExpansion), against the kernel alone: what the hand-off costs.
//
// Each is measured two ways: back to back, and the way the program calls it, one expansion
// after about 20 ms of sleep (the cycler's tick), when the caches have gone cold. Benchmarks run
// interleaved and repeated; medians are compared.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "figure_model.h"
#include "graphics/expand.h"
#include "graphics/palette.h"
#include "palette/color_ring.h"
#include "palette/cycler.h"
#include "presenter/pel_expansion.h"

namespace {

using platform::graphics::ExpandKernel;

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};
constexpr auto kTick = std::chrono::milliseconds(CYCLE_TICK_MS);

std::string Name(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

enum class Way { kBackToBack, kProgram };
const char* Name(Way way) {
  return way == Way::kBackToBack ? "hot" : "tick";
}

// Every rotation of the ring as the lookup it gives, prepared before timing.
std::vector<std::array<ULONG, 256>> Lookups() {
  ULONG table[255];
  const LONG count = BuildColorRing(table);
  std::vector<std::array<ULONG, 256>> lookups;
  for (LONG turn = 0; turn < count; ++turn) {
    platform::graphics::PaletteEntries entries;
    entries.count = count;
    for (LONG i = 0; i < count; ++i) entries.entries[i] = table[(i + RING_STEP * turn) % count];
    lookups.push_back(platform::graphics::ColorLookup(entries));
  }
  return lookups;
}

struct FreeBytes {
  void operator()(void* p) const { std::free(p); }
};
// Page-aligned, as a shared-memory image is.
std::unique_ptr<ULONG, FreeBytes> Pixels(const Size& size) {
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
  auto* p = static_cast<ULONG*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096));
  std::memset(p, 0, bytes);
  return std::unique_ptr<ULONG, FreeBytes>(p);
}

// Runs tick(n) once an iteration, timing only the tick; the program's way sleeps a tick first.
template <typename Tick>
void Measure(benchmark::State& state, Way way, Tick tick) {
  int n = 0;
  for (auto _ : state) {
    if (way == Way::kProgram) std::this_thread::sleep_for(kTick);
    const auto start = std::chrono::steady_clock::now();
    tick(n++);
    benchmark::ClobberMemory();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void Ours(benchmark::State& state, Size size, Way way, ExpandKernel kernel) {
  const auto in = testing_support::FigureIndices(size.width, size.height);
  const auto lookups = Lookups();
  auto out = Pixels(size);
  std::array<ULONG, 256> shown;
  Measure(state, way, [&](int n) {
    // What presenting does when the colours changed: the lookup with the visual's alpha.
    shown = lookups[n % lookups.size()];
    for (ULONG& colour : shown) colour |= 0xFF000000;
    platform::graphics::Expand(
        {&shown, in.data(), static_cast<std::size_t>(size.width), out.get(),
         static_cast<std::size_t>(size.width) * 4, static_cast<std::size_t>(size.width),
         static_cast<std::size_t>(size.height)},
        kernel);
  });
}

// The figure's pels as the window layer lends them, the palette turned to turn.
class FigureSource final : public platform::driver::PixelSource {
 public:
  FigureSource(int width, int height, const std::vector<BYTE>& indices,
               const std::vector<std::array<ULONG, 256>>& lookups)
      : width_(width), height_(height), indices_(indices), lookups_(lookups) {}
  SIZEL Size() const override { return {width_, height_}; }
  ULONG BlankRgb() const override { return 0xFFFFFF; }
  bool Lend(platform::driver::PelsReader show) const override {
    show({indices_.data(), width_, height_, static_cast<std::size_t>(width_),
          &lookups_[turn % lookups_.size()], static_cast<ULONG>(turn) + 1, 1});
    return true;
  }
  int turn = 0;

 private:
  int width_, height_;
  const std::vector<BYTE>& indices_;
  const std::vector<std::array<ULONG, 256>>& lookups_;
};

// Ours as a presenter runs it: lent through the hand-off, the palette new each tick.
void HandOff(benchmark::State& state, Size size, Way way) {
  const auto in = testing_support::FigureIndices(size.width, size.height);
  const auto lookups = Lookups();
  FigureSource source(size.width, size.height, in, lookups);
  platform::presenter::PelExpansion expansion;
  auto out = Pixels(size);
  Measure(state, way, [&](int n) {
    source.turn = n;
    expansion.Expand(source, out.get(), static_cast<std::size_t>(size.width) * 4, size.width,
                     size.height, 0xFF000000);
  });
}

// The floor: the same bytes written once with streaming stores, a new value each tick.
void StreamWrite(benchmark::State& state, Size size, Way way) {
  auto out = Pixels(size);
  const std::size_t pels = static_cast<std::size_t>(size.width) * size.height;
  Measure(state, way, [&](int n) {
#if defined(__x86_64__)
    const __m128i value = _mm_set1_epi32(n);
    auto* p = reinterpret_cast<__m128i*>(out.get());
    for (std::size_t i = 0; i < pels / 4; ++i) _mm_stream_si128(p + i, value);
    _mm_sfence();
#else
    std::fill(out.get(), out.get() + pels, static_cast<ULONG>(n));
#endif
  });
}

void Sdl(benchmark::State& state, Size size, Way way) {
  const auto in = testing_support::FigureIndices(size.width, size.height);
  const auto lookups = Lookups();
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int y = 0; y < size.height; ++y) {
    std::memcpy(static_cast<BYTE*>(source->pixels) + y * source->pitch,
                &in[static_cast<std::size_t>(y) * size.width], size.width);
  }
  SDL_Color colors[256];
  Measure(state, way, [&](int n) {
    const auto& lookup = lookups[n % lookups.size()];
    for (int i = 0; i < 256; ++i) {
      colors[i] = SDL_Color{static_cast<Uint8>(lookup[i] >> 16), static_cast<Uint8>(lookup[i] >> 8),
                            static_cast<Uint8>(lookup[i]), 255};
    }
    SDL_SetPaletteColors(source->format->palette, colors, 0, 256);
    SDL_BlitSurface(source, nullptr, target, nullptr);
  });
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
}

// Median seconds per iteration, by name, gathered from the run.
class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

const ExpandKernel kKernels[] = {ExpandKernel::kPortable, ExpandKernel::kSse2,
                                 ExpandKernel::kSse41};

std::string Key(const char* what, const Size& size, Way way) {
  return std::string(what) + "/" + Name(size) + "/" + Name(way);
}

template <typename Function, typename... Args>
void Register(const std::string& name, Way way, Function function, Args... args) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), function, args...);
  b->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly();
  // A tick's sleep makes every iteration 20 ms: a fixed count keeps the run short.
  if (way == Way::kProgram) b->Iterations(25);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Size& size : kSizes) {
    for (Way way : {Way::kBackToBack, Way::kProgram}) {
      for (ExpandKernel kernel : kKernels) {
        if (!platform::graphics::Supported(kernel)) continue;
        Register(Key(platform::graphics::Name(kernel), size, way), way, Ours, size, way, kernel);
      }
      Register(Key("hand_off", size, way), way, HandOff, size, way);
      Register(Key("stream_write", size, way), way, StreamWrite, size, way);
      Register(Key("sdl_blit", size, way), way, Sdl, size, way);
    }
  }
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Collect collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  std::cout << std::flush;  // the reporter's lines first, then ours

  const char* best = platform::graphics::Name(platform::graphics::BestKernel());
  for (const Size& size : kSizes) {
    for (Way way : {Way::kBackToBack, Way::kProgram}) {
      const double floor = collect.seconds[Key("stream_write", size, way)];
      const double sdl = collect.seconds[Key("sdl_blit", size, way)];
      if (floor <= 0 || sdl <= 0) continue;
      std::string kernels;
      for (ExpandKernel kernel : kKernels) {
        const double t = collect.seconds[Key(platform::graphics::Name(kernel), size, way)];
        if (t <= 0) continue;
        char part[96];
        std::snprintf(part, sizeof part, "%s %.3f ms (%.2f x write)  ",
                      platform::graphics::Name(kernel), t * 1e3, t / floor);
        kernels += part;
      }
      const double ours = collect.seconds[Key(best, size, way)];
      std::printf("expand %s %s: %sstreaming write %.3f ms, SDL blit %.3f ms\n", Name(size).c_str(),
                  way == Way::kBackToBack ? "back to back" : "a tick apart", kernels.c_str(),
                  floor * 1e3, sdl * 1e3);
      if (ours > 0) {
        std::printf("expand %s %s: %s %.2f x the streaming write, %.2f x faster than SDL's blit\n",
                    Name(size).c_str(), way == Way::kBackToBack ? "back to back" : "a tick apart",
                    best, ours / floor, sdl / ours);
        const double handOff = collect.seconds[Key("hand_off", size, way)];
        if (handOff > 0) {
          std::printf("expand %s %s: through the hand-off %.3f ms, %.3f x the kernel alone\n",
                      Name(size).c_str(), way == Way::kBackToBack ? "back to back" : "a tick apart",
                      handOff * 1e3, handOff / ours);
        }
      }
    }
  }
}
