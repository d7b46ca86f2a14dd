#include "graphics/expand.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define HUEWHIRL_X86 1
#endif

namespace platform::graphics {
namespace {

static_assert(std::endian::native == std::endian::little,
              "indices are taken from wide loads lowest byte first");

std::uint64_t Load8(const BYTE* in) {
  std::uint64_t eight;
  // Copied rather than read through a cast pointer, since in may have any alignment.
  std::memcpy(&eight, in, sizeof eight);
  return eight;
}

// Two pels' colours in one word, the first in the low half.
std::uint64_t Two(const ULONG* lookup, std::uint64_t eight, int first) {
  // With eight = 0x0807060504030201 and first = 2 the shifts are 16 and 24, which pick indices 3
  // and 4.
  return lookup[(eight >> (8 * first)) & 0xFF] |
         std::uint64_t{lookup[(eight >> (8 * first + 8)) & 0xFF]} << 32;
}

void PortableRow(const ULONG* lookup, const BYTE* in, ULONG* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const std::uint64_t eight = Load8(in + i);
    for (int pair = 0; pair < 4; ++pair) {
      const std::uint64_t two = Two(lookup, eight, 2 * pair);
      std::memcpy(out + i + 2 * pair, &two, sizeof two);
    }
  }
  // The last count % 8 pels: of 19, two rounds above take 16 and this loop 3.
  for (; i < count; ++i) out[i] = lookup[in[i]];
}

#if HUEWHIRL_X86
// Pels one at a time until out reaches the alignment the wide stores need.
std::size_t Head(const ULONG* lookup, const BYTE* in, ULONG* out, std::size_t count,
                 std::uintptr_t alignment) {
  std::size_t i = 0;
  // With an alignment of 16, an out 4 bytes past a boundary takes three single pels. A short row
  // may end here, before any wide store.
  for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & (alignment - 1)) != 0; ++i) {
    out[i] = lookup[in[i]];
  }
  return i;
}

void Sse2Row(const ULONG* lookup, const BYTE* in, ULONG* out, std::size_t count) {
  std::size_t i = Head(lookup, in, out, count, 16);
  for (; i + 8 <= count; i += 8) {
    const std::uint64_t eight = Load8(in + i);
    const auto a = static_cast<long long>(Two(lookup, eight, 0));
    const auto b = static_cast<long long>(Two(lookup, eight, 2));
    const auto c = static_cast<long long>(Two(lookup, eight, 4));
    const auto d = static_cast<long long>(Two(lookup, eight, 6));
    // _mm_set_epi64x takes the high half first, so a lands on pels 0 and 1. The streaming store
    // faults on an address that is not 16-byte aligned; Head sets the alignment and steps of 8
    // pels keep it.
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_set_epi64x(b, a));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_set_epi64x(d, c));
  }
  for (; i < count; ++i) out[i] = lookup[in[i]];
}

// Four pels' colours in one register, each lookup loaded straight into its lane.
__attribute__((target("sse4.1"))) __m128i Four(const ULONG* lookup, const BYTE* in) {
  __m128i four = _mm_cvtsi32_si128(static_cast<int>(lookup[in[0]]));
  four = _mm_insert_epi32(four, static_cast<int>(lookup[in[1]]), 1);
  four = _mm_insert_epi32(four, static_cast<int>(lookup[in[2]]), 2);
  return _mm_insert_epi32(four, static_cast<int>(lookup[in[3]]), 3);
}

// Sixteen equal indices (more than half of the figure's pels lie in such runs) take one lookup
// and four stores; the branch costs less than the lookups it saves. Streaming stores: plain
// ones, though faster alone a tick apart (0.86-0.99 x a streaming write at 1920x1080 against
// 1.37 x), made the whole program 1.4 x dearer a picture at 1920x1080 and 1.2 x at 3840x2160 on
// a loaded machine (cpu_bench, side by side), the cache being everyone's.
__attribute__((target("sse4.1"))) void Sse41Row(const ULONG* lookup, const BYTE* in, ULONG* out,
                                                std::size_t count) {
  std::size_t i = Head(lookup, in, out, count, 16);
  for (; i + 16 <= count; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i first = _mm_shuffle_epi32(_mm_unpacklo_epi8(sixteen, sixteen), 0);
    // The pattern holds index 0 four times, index 1 four times, then both again. It still matches
    // only sixteen equal indices: byte 1 is compared with index 0, so a full match makes the two
    // the same. For 7, 9, 9, ... byte 1 already differs and the mask is not 0xFFFF.
    const __m128i same = _mm_cmpeq_epi8(sixteen, _mm_unpacklo_epi16(first, first));
    auto* to = reinterpret_cast<__m128i*>(out + i);
    if (_mm_movemask_epi8(same) == 0xFFFF) {
      const __m128i colour = _mm_set1_epi32(static_cast<int>(lookup[in[i]]));
      _mm_stream_si128(to, colour);
      _mm_stream_si128(to + 1, colour);
      _mm_stream_si128(to + 2, colour);
      _mm_stream_si128(to + 3, colour);
    } else {
      _mm_stream_si128(to, Four(lookup, in + i));
      _mm_stream_si128(to + 1, Four(lookup, in + i + 4));
      _mm_stream_si128(to + 2, Four(lookup, in + i + 8));
      _mm_stream_si128(to + 3, Four(lookup, in + i + 12));
    }
  }
  for (; i < count; ++i) out[i] = lookup[in[i]];
}

void Sse2Fill(ULONG colour, ULONG* out, std::size_t count) {
  std::size_t i = 0;
  // Single stores up to a 16-byte boundary, which the streaming stores below need; the last loop
  // takes the up to three pels left over.
  for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) out[i] = colour;
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  for (; i + 4 <= count; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), four);
  for (; i < count; ++i) out[i] = colour;
}
#endif

using RowFunction = void (*)(const ULONG*, const BYTE*, ULONG*, std::size_t);

RowFunction RowOf(ExpandKernel kernel) {
  switch (kernel) {
#if HUEWHIRL_X86
    case ExpandKernel::kSse2:
      return Sse2Row;
    case ExpandKernel::kSse41:
      return Sse41Row;
#endif
    default:
      return PortableRow;
  }
}

#if HUEWHIRL_X86
bool Streams(ExpandKernel kernel) {
  return kernel != ExpandKernel::kPortable;
}
#endif

ULONG* Row(ULONG* out, std::size_t stride, std::size_t row) {
  // The stride counts bytes, not pels, so that rows may end in padding: with a stride of 4096, row
  // 2 starts 8192 bytes in.
  return reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(out) + row * stride);
}

// Streamed stores are weakly ordered: they must be visible before anyone is told to read.
void Publish(ExpandKernel kernel) {
#if HUEWHIRL_X86
  if (Streams(kernel)) _mm_sfence();
#else
  (void)kernel;
#endif
}

}  // namespace

bool Supported(ExpandKernel kernel) {
  switch (kernel) {
    case ExpandKernel::kPortable:
      return true;
#if HUEWHIRL_X86
    case ExpandKernel::kSse2:
      // SSE2 belongs to every x86-64 processor, so only SSE4.1 has to be asked for at run time.
      return true;
    case ExpandKernel::kSse41:
      return __builtin_cpu_supports("sse4.1");
#endif
    default:
      return false;
  }
}

ExpandKernel BestKernel() {
#if HUEWHIRL_X86
  // The processor is asked on the first call only; the initialization of a local static is
  // thread-safe.
  static const ExpandKernel best =
      Supported(ExpandKernel::kSse41) ? ExpandKernel::kSse41 : ExpandKernel::kSse2;
  return best;
#else
  return ExpandKernel::kPortable;
#endif
}

const char* Name(ExpandKernel kernel) {
  switch (kernel) {
    case ExpandKernel::kPortable:
      return "portable";
    case ExpandKernel::kSse2:
      return "sse2";
    case ExpandKernel::kSse41:
      return "sse41";
  }
  return "?";
}

void Expand(const ExpandJob& job, ExpandKernel kernel) {
  const RowFunction row = RowOf(kernel);
  const ULONG* lookup = job.lookup->data();
  for (std::size_t r = 0; r < job.rows; ++r) {
    row(lookup, job.in + r * job.inStride, Row(job.out, job.outStride, r), job.width);
  }
  // One fence after the last row covers the stores of all rows.
  Publish(kernel);
}

void Fill(ULONG colour, ULONG* out, std::size_t outStride, std::size_t width, std::size_t rows,
          ExpandKernel kernel) {
  for (std::size_t r = 0; r < rows; ++r) {
    ULONG* line = Row(out, outStride, r);
#if HUEWHIRL_X86
    if (Streams(kernel)) {
      // kSse41 comes here too: a single colour leaves no lookups for its run test to save.
      Sse2Fill(colour, line, width);
      continue;
    }
#endif
    std::fill(line, line + width, colour);
  }
  Publish(kernel);
}

}  // namespace platform::graphics
