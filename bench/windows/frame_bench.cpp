// One tick's picture at 1920x1080: the figure's indices expanded through the turning ring into
// 32-bit pels. Built for Linux it writes plain memory (the peer); built for Windows it also
// writes the Win32 presenter's DIB section and blits it onto a window, as the program does every
// tick. Prints the median milliseconds a frame of each; bench/windows/frame_bench.sh runs both
// builds in one run and prints their ratio. Rounds interleave the ways; medians are compared.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "figure_model.h"
#include "graphics/expand.h"
#include "palette/color_ring.h"
#include "palette/cycler.h"

#ifdef _WIN32
#include "bench_window.h"
#include "presenter/win32/dib_section.h"
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 60;
constexpr int kRounds = 7;

// Every turn of the ring as the lookup it gives.
std::vector<std::array<ULONG, 256>> Lookups() {
  ULONG table[255];
  const LONG count = BuildColorRing(table);
  std::vector<std::array<ULONG, 256>> lookups;
  for (LONG turn = 0; turn < count; ++turn) {
    std::array<ULONG, 256> lookup{};
    lookup.fill(0xFFFFFF);
    for (LONG i = 0; i < count; ++i) lookup[i] = table[(i + turn) % count];
    lookups.push_back(lookup);
  }
  return lookups;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds a frame, frames back to back.
double Time(const std::function<void(int frame)>& frame) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) frame(i);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count() / kFrames;
}

}  // namespace

int main() {
  const std::vector<BYTE> indices = testing_support::FigureIndices(kWidth, kHeight);
  const auto lookups = Lookups();
  std::vector<ULONG> memory(static_cast<std::size_t>(kWidth) * kHeight);
  auto expandInto = [&](ULONG* out, int frame) {
    platform::graphics::Expand({&lookups[static_cast<std::size_t>(frame) % lookups.size()],
                                indices.data(), kWidth, out, kWidth * 4u, kWidth, kHeight});
  };
  std::vector<double> plain;
#ifdef _WIN32
  void* window = OpenBenchWindow(kWidth, kHeight);
  if (window == nullptr) {
    std::fprintf(stderr, "frame_bench: cannot open a window\n");
    return 1;
  }
  platform::presenter::win32::DibSection section(window);
  ULONG* pels = reinterpret_cast<ULONG*>(section.Pels(kWidth, kHeight));
  if (pels == nullptr) return 1;
  std::vector<double> dib, blit;
#endif
  for (int round = 0; round < kRounds; ++round) {
    plain.push_back(Time([&](int frame) { expandInto(memory.data(), frame); }));
#ifdef _WIN32
    dib.push_back(Time([&](int frame) {
      expandInto(pels, frame);
      section.Show();
    }));
    blit.push_back(Time([&](int) { section.Show(); }));
    PumpBenchWindow(window);
#endif
  }
  std::printf("expand_ms %.3f\n", Median(plain));
#ifdef _WIN32
  std::printf("dib_frame_ms %.3f\n", Median(dib));
  std::printf("blit_ms %.3f\n", Median(blit));
#endif
  return 0;
}
