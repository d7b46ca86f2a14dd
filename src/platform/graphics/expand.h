// Expanding index pels through a colour lookup into 32-bit colours: the per-tick hot path of
// presenting.
//
// The lookup is the 256 colours themselves (1 KiB): it stays in the nearest cache between
// ticks, where a larger derived table would have to be rebuilt every tick and fetched from
// memory again. Indices are loaded eight or sixteen at a time and the colours leave with
// streaming stores, as they go to the display server and are not read back by us.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace platform::graphics {

// The ways of running the expansion; Best() is what the CPU supports and what pays on it.
enum class ExpandKernel {
  kPortable,  // plain stores, any CPU
  kSse2,      // streaming 16-byte stores (every x86-64)
  kSse41,     // lookups loaded straight into vector lanes; runs of equal indices looked up once
};

// Whether this CPU can run the kernel.
bool Supported(ExpandKernel kernel);
// The kernel the program uses, chosen once.
ExpandKernel BestKernel();
const char* Name(ExpandKernel kernel);

// One rectangle of pels: out row r, pel i = lookup[in[r * inStride + i]] for i < width.
// Strides are in bytes. Rows may overlap nothing; the output is written once, never read.
struct ExpandJob {
  const std::array<ULONG, 256>* lookup;
  const BYTE* in;
  std::size_t inStride;
  ULONG* out;
  std::size_t outStride;
  std::size_t width;
  std::size_t rows;
};
void Expand(const ExpandJob& job, ExpandKernel kernel = BestKernel());

// out row r, pel i = colour for i < width, with the same streaming stores.
void Fill(ULONG colour, ULONG* out, std::size_t outStride, std::size_t width, std::size_t rows,
          ExpandKernel kernel = BestKernel());

}  // namespace platform::graphics
