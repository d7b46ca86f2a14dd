#include <cstdio>
#include <vector>

#include "figure_model.h"
#include "palette/color_ring.h"

// "W H N\n", N ring colours as RGB bytes, then W x H indices top row first: what the e2e checks
// the screen against.
int WriteFigureReference(int width, int height, const char* path) {
  ULONG ring[255];
  const LONG count = BuildColorRing(ring);
  const std::vector<BYTE> indices = testing_support::FigureIndices(width, height);
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%d %d %ld\n", width, height, static_cast<long>(count));
  for (LONG i = 0; i < count; ++i) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(ring[i] >> 16),
                                  static_cast<unsigned char>(ring[i] >> 8),
                                  static_cast<unsigned char>(ring[i])};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fwrite(indices.data(), 1, indices.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
