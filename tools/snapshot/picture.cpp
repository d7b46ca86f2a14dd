/*
 * Hashes a run of bytes 32 at a time into four separate lanes, then folds the lanes and the
 * leftover bytes into one 64-bit value.
 */
#include "picture.h"

#include <cstring>

namespace snapshot {
namespace {

constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

}  // namespace

std::uint64_t Fingerprint(const BYTE* indices, std::size_t count) {
  // Four lanes of eight bytes, so that the multiplications overlap; a memory-bound pass.
  std::uint64_t lanes[4] = {1, 2, 3, 4};
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      // Copied rather than cast, since indices need not be aligned for an eight-byte read.
      std::memcpy(&word, indices + i + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ word) * kPrime;
      lanes[lane] ^= lanes[lane] >> 29;
    }
  }
  std::uint64_t hash = count;
  for (std::uint64_t lane : lanes) hash = Mix(hash ^ lane) * kPrime;
  // With count 70 the lanes took 64 bytes, and the last six go in here.
  for (; i < count; ++i) hash = (hash ^ indices[i]) * kPrime;
  return Mix(hash);
}

}  // namespace snapshot
