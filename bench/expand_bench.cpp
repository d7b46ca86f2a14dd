// Presenting one tick: expanding a 1920x1080 (and 3840x2160) index surface through the rotated
// ring into 32-bit pixels, against SDL's INDEX8 -> XRGB8888 blit measured in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/expand.h"
#include "graphics/palette.h"
#include "palette/color_ring.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

// An index surface with the figure's kind of content: long runs and ring indices.
std::vector<BYTE> Indices(const Size& size) {
  std::vector<BYTE> pels(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      int d = std::max(std::abs(x - size.width / 2), std::abs(y - size.height / 2));
      pels[static_cast<std::size_t>(y) * size.width + x] = static_cast<BYTE>((d + x / 7) % 147);
    }
  }
  return pels;
}

std::array<ULONG, 256> Lookup(int tick) {
  static ULONG table[255];
  LONG count = BuildColorRing(table);
  platform::graphics::PaletteEntries entries;
  entries.count = count;
  for (LONG i = 0; i < count; ++i) entries.entries[i] = table[(i + 5 * tick) % count];
  return platform::graphics::ColorLookup(entries);
}

void Ours(benchmark::State& state, Size size) {
  auto in = Indices(size);
  std::vector<ULONG> out(in.size());
  platform::graphics::PairLookup pairs;
  int tick = 0;
  for (auto _ : state) {
    pairs.Build(Lookup(++tick));  // the colours change every tick
    for (int y = 0; y < size.height; ++y) {
      pairs.ExpandRow(&in[static_cast<std::size_t>(y) * size.width],
                      &out[static_cast<std::size_t>(y) * size.width], size.width);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}

void Sdl(benchmark::State& state, Size size) {
  auto in = Indices(size);
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int y = 0; y < size.height; ++y) {
    std::memcpy(static_cast<BYTE*>(source->pixels) + y * source->pitch,
                &in[static_cast<std::size_t>(y) * size.width], size.width);
  }
  SDL_Color colors[256];
  int tick = 0;
  for (auto _ : state) {
    auto lookup = Lookup(++tick);
    for (int i = 0; i < 256; ++i) {
      colors[i] = SDL_Color{static_cast<Uint8>(lookup[i] >> 16), static_cast<Uint8>(lookup[i] >> 8),
                            static_cast<Uint8>(lookup[i]), 255};
    }
    SDL_SetPaletteColors(source->format->palette, colors, 0, 256);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    benchmark::DoNotOptimize(target->pixels);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * in.size());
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
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime() * 1e-9;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (const Size& size : kSizes) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    benchmark::RegisterBenchmark(("expand/" + name).c_str(), Ours, size)
        ->Repetitions(9)
        ->ReportAggregatesOnly();
    benchmark::RegisterBenchmark(("sdl_blit/" + name).c_str(), Sdl, size)
        ->Repetitions(9)
        ->ReportAggregatesOnly();
  }
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Collect collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  for (const Size& size : kSizes) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    const double ours = collect.seconds["expand/" + name];
    const double sdl = collect.seconds["sdl_blit/" + name];
    if (ours > 0 && sdl > 0) {
      std::printf("expand %s: %.3f ms a tick, %.2f x faster than SDL_BlitSurface\n", name.c_str(),
                  ours * 1e3, sdl / ours);
    }
  }
}
