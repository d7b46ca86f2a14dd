#include "graphics/expand.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstring>

namespace platform::graphics {

static_assert(std::endian::native == std::endian::little,
              "pairs are laid out for little-endian loads and stores");

void PairLookup::Build(const std::array<ULONG, 256>& lookup) {
  pairs_.resize(256 * 256);
  for (std::size_t second = 0; second < 256; ++second) {
    const std::uint64_t high = std::uint64_t{lookup[second]} << 32;
    std::uint64_t* row = &pairs_[second << 8];
    for (std::size_t first = 0; first < 256; ++first) row[first] = high | lookup[first];
  }
}

void PairLookup::ExpandRow(const BYTE* in, ULONG* out, std::size_t count) const {
  const std::uint64_t* pairs = pairs_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // The pixels go to the display server, not back to us: streaming stores skip reading every
  // line of the destination into the cache first, which costs more than the lookups.
  for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) {
    out[i] = static_cast<ULONG>(pairs[in[i]]);
  }
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, in + i, sizeof eight);
    const std::uint64_t a = pairs[eight & 0xFFFF];
    const std::uint64_t b = pairs[(eight >> 16) & 0xFFFF];
    const std::uint64_t c = pairs[(eight >> 32) & 0xFFFF];
    const std::uint64_t d = pairs[eight >> 48];
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 4),
                     _mm_set_epi64x(static_cast<long long>(d), static_cast<long long>(c)));
  }
#else
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, in + i, sizeof eight);
    for (int pair = 0; pair < 4; ++pair) {
      const std::uint64_t two = pairs[(eight >> (16 * pair)) & 0xFFFF];
      std::memcpy(out + i + 2 * pair, &two, sizeof two);
    }
  }
#endif
  // The rest one at a time: the pair (index, 0) starts with index's pixel.
  for (; i < count; ++i) out[i] = static_cast<ULONG>(pairs[in[i]]);
#if defined(__SSE2__)
  // Streamed stores are weakly ordered: make them visible before anyone is told to read.
  _mm_sfence();
#endif
}

}  // namespace platform::graphics
