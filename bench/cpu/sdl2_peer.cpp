// The CPU benchmark's SDL2 peer: the program's figure held as indices in an INDEX8 surface, its
// palette turned by RING_STEP entries every tick and blitted to the window surface, as a program
// written directly on SDL2 would animate it, at the program's pace: a thread of its own steps the
// ring and sleeps a tick after each step, never catching up, and the main thread shows the newest
// step, as the program's cycler and main thread do. (Stepping and blitting in one loop would
// step less often than the program, by the time each blit takes, and so do less work.)
//
//   huewhirl_sdl2_peer [WIDTHxHEIGHT]
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "figure_model.h"
#include "palette/color_ring.h"
#include "palette/cycler.h"

int main(int argc, char** argv) {
  int width = 1920;
  int height = 1080;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  colorCount = BuildColorRing(colorTable);
  const std::vector<BYTE> indices = testing_support::FigureIndices(width, height);

  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "huewhirl_sdl2_peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Huewhirl SDL2 peer", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Surface* figure = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  if (window == nullptr || figure == nullptr) {
    std::fprintf(stderr, "huewhirl_sdl2_peer: %s\n", SDL_GetError());
    return 1;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(static_cast<BYTE*>(figure->pixels) + y * figure->pitch, &indices[y * width], width);
  }

  std::mutex mutex;
  std::condition_variable stepped;
  LONG offset = 0;  // the newest step, under mutex
  bool changed = true;
  std::thread([&] {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        offset = (offset + RING_STEP) % colorCount;
        changed = true;
      }
      stepped.notify_one();
      std::this_thread::sleep_for(std::chrono::milliseconds(CYCLE_TICK_MS));
    }
  }).detach();

  // Entries past the ring show the window colour, as on the program's display.
  SDL_Color colours[256];
  for (SDL_Color& c : colours) c = SDL_Color{255, 255, 255, 255};
  for (;;) {
    for (SDL_Event event; SDL_PollEvent(&event);) {
      if (event.type == SDL_QUIT) std::quick_exit(1);
    }
    LONG shown;
    {
      std::unique_lock lock(mutex);
      // Waking now and then for the window's events, as the program's main loop does.
      stepped.wait_for(lock, std::chrono::milliseconds(100), [&] { return changed; });
      if (!changed) continue;
      changed = false;
      shown = offset;
    }
    for (LONG i = 0; i < colorCount; ++i) {
      const ULONG rgb = colorTable[(i + shown) % colorCount];
      colours[i] = SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                             static_cast<Uint8>(rgb), 255};
    }
    SDL_SetPaletteColors(figure->format->palette, colours, 0, 256);
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    SDL_BlitSurface(figure, nullptr, screen, nullptr);
    SDL_UpdateWindowSurface(window);
  }
}
