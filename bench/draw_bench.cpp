// One full drawing pass into an index surface, against the painter bound and pixman_fill.
//
// The painter bound is what painting every box of the pass in full would cost at memset speed:
// the bytes those boxes cover on the surface over the memset bandwidth of a surface-sized buffer,
// measured in the same run. The pass goes through the platform as a resize does: the figure's
// calls, their recording and the rasterizing at the end. The peers paint the same boxes,
// recorded from a real pass. "calls" is the same pass on a one-pel device: the figure's calls and
// their recording, with next to nothing to paint. Benchmarks run interleaved and repeated;
// medians are compared.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "graphics/raster.h"
#include "harness/memory_device.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

namespace {

using platform::graphics::Box;

struct Size {
  LONG width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

std::string Name(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

struct FreeBytes {
  void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<BYTE, FreeBytes>;

Buffer AlignedBuffer(std::size_t bytes) {
  const std::size_t rounded = (bytes + 63) / 64 * 64;
  Buffer buffer(static_cast<BYTE*>(std::aligned_alloc(64, rounded)));
  std::memset(buffer.get(), 0, rounded);
  return buffer;
}

// A real pass at one size: the device it draws on and the boxes it hands to the rasterizer.
struct Scene {
  Size size;
  HDC device = NULLHANDLE;
  HPS ps = NULLHANDLE;
  HDC tiny_device = NULLHANDLE;  // one pel
  HPS tiny_ps = NULLHANDLE;
  std::vector<Box> boxes;
  std::vector<pixman_box32_t> clipped;  // rows from the top, ends exclusive
  std::vector<BYTE> colors;
  double painter_bytes = 0;
  Buffer pels;  // for the rasterizer and the peers
};

void Show(const Scene& scene, HPS ps) {
  clientPs = ps;
  clientSize.store(
      CLIENTSIZE{static_cast<USHORT>(scene.size.width), static_cast<USHORT>(scene.size.height)});
}

Scene& SceneFor(int index) {
  static std::map<int, Scene> scenes;
  auto [it, added] = scenes.try_emplace(index);
  Scene& scene = it->second;
  if (!added) return scene;
  const Size size = kSizes[index];
  scene.size = size;
  scene.device = platform::harness::CreateMemoryDevice(size.width, size.height);
  SIZEL page{0, 0};
  scene.ps = GpiCreatePS(0, scene.device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  scene.tiny_device = platform::harness::CreateMemoryDevice(1, 1);
  scene.tiny_ps = GpiCreatePS(0, scene.tiny_device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  Show(scene, scene.ps);
  {
    platform::graphics::RasterRecording recording;
    DrawFigureThread(0);
    scene.boxes.assign(recording.boxes().begin(), recording.boxes().end());
  }
  for (const Box& box : scene.boxes) {
    const LONG x0 = std::max<LONG>(box.x0, 0);
    const LONG x1 = std::min<LONG>(box.x1, size.width - 1);
    const LONG y0 = std::max<LONG>(box.y0, 0);
    const LONG y1 = std::min<LONG>(box.y1, size.height - 1);
    if (x0 > x1 || y0 > y1) continue;
    scene.clipped.push_back({x0, size.height - 1 - y1, x1 + 1, size.height - y0});
    scene.colors.push_back(box.color);
    scene.painter_bytes += double(x1 - x0 + 1) * double(y1 - y0 + 1);
  }
  scene.pels = AlignedBuffer(static_cast<std::size_t>(size.width) * size.height);
  return scene;
}

void Memset(benchmark::State& state, int index) {
  const Scene& scene = SceneFor(index);
  const std::size_t bytes = static_cast<std::size_t>(scene.size.width) * scene.size.height;
  int color = 0;
  for (auto _ : state) {
    std::memset(scene.pels.get(), ++color, bytes);
    benchmark::ClobberMemory();
  }
}

void Pass(benchmark::State& state, int index) {
  const Scene& scene = SceneFor(index);
  Show(scene, scene.ps);
  for (auto _ : state) DrawFigureThread(0);
}

void Calls(benchmark::State& state, int index) {
  const Scene& scene = SceneFor(index);
  Show(scene, scene.tiny_ps);
  for (auto _ : state) DrawFigureThread(0);
}

void Rasterize(benchmark::State& state, int index) {
  const Scene& scene = SceneFor(index);
  for (auto _ : state) {
    platform::graphics::Rasterize(scene.boxes, scene.pels.get(), scene.size.width,
                                  scene.size.height);
    benchmark::ClobberMemory();
  }
}

void PixmanFill(benchmark::State& state, int index) {
  const Scene& scene = SceneFor(index);
  const int stride = scene.size.width;  // bytes; every size here is a multiple of 4
  pixman_image_t* image =
      pixman_image_create_bits(PIXMAN_a8, scene.size.width, scene.size.height,
                               reinterpret_cast<std::uint32_t*>(scene.pels.get()), stride);
  std::uint32_t* bits = pixman_image_get_data(image);
  const int stride_words = pixman_image_get_stride(image) / 4;
  for (auto _ : state) {
    for (std::size_t i = 0; i < scene.clipped.size(); ++i) {
      const pixman_box32_t& b = scene.clipped[i];
      pixman_fill(bits, stride_words, 8, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, scene.colors[i]);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(image);
}

// Keeps the median of every benchmark's repetitions for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  colorCount = BuildColorRing(colorTable);
  DosCreateMutexSem(nullptr, &drawMutex, 0, FALSE);

  std::vector<char*> args{argv[0]};
  std::string defaults[] = {
      "--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
      "--benchmark_display_aggregates_only=true", "--benchmark_min_time=0.05"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);  // later flags win
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  const struct {
    const char* name;
    void (*run)(benchmark::State&, int);
  } kinds[] = {{"memset", Memset},
               {"pass", Pass},
               {"calls", Calls},
               {"rasterize", Rasterize},
               {"pixman_fill", PixmanFill}};
  for (int index = 0; index < static_cast<int>(std::size(kSizes)); ++index) {
    SceneFor(index);
    for (const auto& kind : kinds) {
      benchmark::RegisterBenchmark((std::string(kind.name) + "/" + Name(kSizes[index])).c_str(),
                                   kind.run, index)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  MedianReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (int index = 0; index < static_cast<int>(std::size(kSizes)); ++index) {
    const Scene& scene = SceneFor(index);
    const std::string size = Name(scene.size);
    auto median = [&](const char* kind) {
      auto it = reporter.medians.find(std::string(kind) + "/" + size);
      return it == reporter.medians.end() ? 0.0 : it->second;
    };
    const double pass = median("pass");
    const double memset_time = median("memset");
    if (pass <= 0 || memset_time <= 0 || median("pixman_fill") <= 0) continue;
    const double bound =
        memset_time * scene.painter_bytes / (double(scene.size.width) * scene.size.height);
    std::printf("draw %s: %.2f x painter bound, %.2f x faster than pixman_fill\n", size.c_str(),
                pass / bound, median("pixman_fill") / pass);
  }
  benchmark::Shutdown();
  return 0;
}
