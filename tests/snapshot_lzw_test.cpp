// The snapshot tool's LZW against giflib's decoder: indices of every kind come back exactly,
// through code-size changes and table resets, and never beyond the bound the tool reserves.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "snapshot/gif_lzw.h"

namespace {

// A reading position in a GIF held in memory. It only borrows the vector, which must outlive the
// GifFileType whose UserData points here.
struct Memory {
  const std::vector<BYTE>* bytes;
  std::size_t at = 0;
};

// giflib's read callback. The count is cut to what is left, so at never passes the end: with 10
// bytes left, a request for 16 copies 10 and returns 10, and giflib sees the short count as a
// failed read.
int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<Memory*>(gif->UserData);
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), in->bytes->size() - in->at);
  std::memcpy(out, in->bytes->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

// GIF stores 16-bit numbers low byte first: 700, which is 0x02BC, goes out as BC 02.
void PutShort(std::vector<BYTE>& out, int value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// A GIF of one width x height frame around the image data, decoded by giflib; its indices, or
// nothing when giflib refused it.
std::vector<BYTE> RoundTrip(const std::vector<BYTE>& indices, int width, int height,
                            std::size_t& dataSize) {
  std::vector<BYTE> file = {'G', 'I', 'F', '8', '9', 'a'};
  PutShort(file, width);
  PutShort(file, height);
  // The screen descriptor's last three bytes, with no global colour table, then the image
  // descriptor's mark and its left and top, both 0.
  file.insert(file.end(), {0x70, 0, 0, 0x2C, 0, 0, 0, 0});
  PutShort(file, width);
  PutShort(file, height);
  file.push_back(0x87);  // a local table of 256 colours, grey
  for (int i = 0; i < 256; ++i) file.insert(file.end(), 3, static_cast<BYTE>(i));
  const std::size_t start = file.size();
  // Only the trailer is added after this call, so the compressor itself must emit the code-size
  // byte, the sub-blocks and the block that ends them.
  const bool done =
      snapshot::CompressIndices(indices.data(), indices.size(), [&](const BYTE* b, std::size_t n) {
        file.insert(file.end(), b, b + n);
        return true;
      });
  // Taken before the trailer goes in, so that the size compared with the bound counts the sink's
  // bytes alone.
  dataSize = file.size() - start;
  file.push_back(0x3B);
  if (!done) return {};
  Memory memory{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&memory, ReadMemory, &error);
  if (gif == nullptr) return {};
  std::vector<BYTE> decoded;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
    const BYTE* bits = gif->SavedImages[0].RasterBits;
    // The raster belongs to gif and is freed by DGifCloseFile, so it is copied out first.
    decoded.assign(bits, bits + static_cast<std::size_t>(width) * height);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

struct LzwCase {
  const char* what;
  int width;
  int height;
  std::function<BYTE(std::size_t i, std::mt19937& random)> index;
};

TEST(SnapshotLzw, EveryKindOfIndicesDecodesExactlyWithinTheBound) {
  const std::vector<LzwCase> cases = {
      {"one pel", 1, 1, [](std::size_t, std::mt19937&) { return BYTE{7}; }},
      {"one index, long", 4096, 64, [](std::size_t, std::mt19937&) { return BYTE{255}; }},
      {"noise: the table fills at once, again and again", 700, 500,
       [](std::size_t, std::mt19937& r) { return static_cast<BYTE>(r()); }},
      {"two indices at random", 640, 480,
       [](std::size_t, std::mt19937& r) { return static_cast<BYTE>(r() & 1); }},
      {"a ramp of all 256", 256, 300,
       [](std::size_t i, std::mt19937&) { return static_cast<BYTE>(i); }},
      {"runs of every length", 1000, 300,
       [](std::size_t i, std::mt19937&) { return static_cast<BYTE>(i / (1 + i % 97)); }},
      {"a line of 65535", 65535, 1,
       [](std::size_t i, std::mt19937&) { return static_cast<BYTE>((i * i) >> 7); }},
  };
  for (const LzwCase& c : cases) {
    // Seeded afresh for each case, so that a case's indices do not depend on the cases before it.
    std::mt19937 random(42);
    std::vector<BYTE> indices(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = c.index(i, random);
    std::size_t dataSize = 0;
    const std::vector<BYTE> decoded = RoundTrip(indices, c.width, c.height, dataSize);
    // A refusal comes back as an empty vector, which cannot equal the indices, as each case has at
    // least one pel.
    EXPECT_TRUE(decoded == indices) << c.what << ": " << decoded.size() << " pels decoded";
    EXPECT_LE(dataSize, snapshot::CompressedBound(indices.size())) << c.what;
  }
}

TEST(SnapshotLzw, ASinkThatRefusesStopsTheCompression) {
  const std::vector<BYTE> indices(100000, 3);
  int calls = 0;
  // The sink accepts call 1 and refuses call 2; a count of exactly 2 shows that nothing more was
  // sent after the refusal.
  EXPECT_FALSE(snapshot::CompressIndices(indices.data(), indices.size(),
                                         [&](const BYTE*, std::size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
