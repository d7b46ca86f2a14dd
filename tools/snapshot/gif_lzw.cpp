#include "gif_lzw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace snapshot {
namespace {

constexpr int kMinCodeSize = 8;
constexpr unsigned kClear = 1u << kMinCodeSize;
constexpr unsigned kEnd = kClear + 1;
constexpr unsigned kFirstFree = kClear + 2;
constexpr unsigned kMaxBits = 12;
// The table is started afresh before its last code is given out, as decoders expect.
constexpr unsigned kTableFull = (1u << kMaxBits) - 1;
// Indices between two reports of progress: a few milliseconds' work.
constexpr std::size_t kProgressStep = std::size_t{1} << 20;

// Codes packed least significant bit first into bytes, the bytes into sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(const ByteSink& sink) : sink_(sink) {}

  bool Put(unsigned code, unsigned bits) {
    pending_ |= static_cast<std::uint64_t>(code) << pendingBits_;
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      block_[1 + used_++] = static_cast<BYTE>(pending_);
      pending_ >>= 8;
      pendingBits_ -= 8;
      if (used_ == 255 && !Flush()) return false;
    }
    return true;
  }

  // The last partial byte, the last sub-block and the empty one that ends the data.
  bool Finish() {
    if (pendingBits_ > 0) {
      block_[1 + used_++] = static_cast<BYTE>(pending_);
      pending_ = 0;
      pendingBits_ = 0;
    }
    if (used_ > 0 && !Flush()) return false;
    const BYTE terminator = 0;
    return sink_(&terminator, 1);
  }

 private:
  bool Flush() {
    block_[0] = static_cast<BYTE>(used_);
    const bool ok = sink_(block_, 1 + used_);
    used_ = 0;
    return ok;
  }

  const ByteSink& sink_;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
  BYTE block_[256];
  std::size_t used_ = 0;
};

}  // namespace

std::size_t CompressedBound(std::size_t count) {
  // A code for each index at most, of at most 12 bits, a clear code each time the table fills,
  // the first clear and the end; then the sub-blocks' counts, the code size and the terminator.
  const std::size_t codes = count + count / (kTableFull - kFirstFree) + 3;
  const std::size_t bytes = (codes * kMaxBits + 7) / 8;
  return 1 + bytes + (bytes + 254) / 255 + 1;
}

bool CompressIndices(const BYTE* indices, std::size_t count, const ByteSink& sink,
                     const IndexProgress& progress) {
  const BYTE codeSize = kMinCodeSize;
  if (!sink(&codeSize, 1)) return false;
  // The code for a string plus one index, at string code x 256 + index; 0 for none, as no
  // string gets code 0 (the single indices have theirs without the table).
  std::vector<std::uint16_t> next(std::size_t{1} << (kMaxBits + 8), 0);
  std::vector<std::uint32_t> used;  // the entries to clear when the table starts afresh
  used.reserve(kTableFull);
  CodeWriter out(sink);
  unsigned free = kFirstFree, bits = kMinCodeSize + 1;
  // After each code the decoder adds an entry; once the next free one needs another bit, so do
  // the codes that follow.
  auto put = [&](unsigned code) {
    if (!out.Put(code, bits)) return false;
    if (free >= (1u << bits) && bits < kMaxBits) ++bits;
    return true;
  };
  if (!put(kClear)) return false;
  if (count == 0) return put(kEnd) && out.Finish();
  unsigned prefix = indices[0];
  for (std::size_t start = 1; start < count;) {
    const std::size_t end = std::min(count, start + kProgressStep);
    for (std::size_t i = start; i < end; ++i) {
      const BYTE index = indices[i];
      const std::uint32_t key = (prefix << 8) | index;
      if (const unsigned code = next[key]; code != 0) {
        prefix = code;
        continue;
      }
      if (!put(prefix)) return false;
      prefix = index;
      if (free >= kTableFull) {
        if (!put(kClear)) return false;
        for (std::uint32_t entry : used) next[entry] = 0;
        used.clear();
        free = kFirstFree;
        bits = kMinCodeSize + 1;
      } else {
        next[key] = static_cast<std::uint16_t>(free++);
        used.push_back(key);
      }
    }
    start = end;
    if (progress) progress(end);
  }
  return put(prefix) && put(kEnd) && out.Finish();
}

}  // namespace snapshot
