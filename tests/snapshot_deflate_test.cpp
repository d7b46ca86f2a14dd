// The PNG's rows compressed in pieces on several threads: zlib's own inflate gives back every
// filtered row exactly, the checksum included, and the stream's bytes are the same whatever the
// number of threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "figure_model.h"
#include "snapshot/row_deflate.h"

namespace {

using snapshot::Picture;

struct Stream {
  bool ok = false;
  std::string error;
  std::vector<BYTE> bytes;
  std::vector<LONG> rows;  // the rows done at each piece
};

Stream Deflate(const Picture& picture, unsigned threads) {
  Stream stream;
  stream.ok = snapshot::DeflateRows(
      picture, threads,
      [&](std::span<const BYTE> bytes, LONG rowsDone) {
        stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
        stream.rows.push_back(rowsDone);
        return true;
      },
      stream.error);
  return stream;
}

// The rows as a PNG decoder must find them once inflated: each row's filter byte, then its
// differences from the row above, computed here on their own.
std::vector<BYTE> Filtered(const std::vector<BYTE>& indices, LONG width, LONG height) {
  std::vector<BYTE> rows;
  for (LONG y = 0; y < height; ++y) {
    rows.push_back(2);
    for (LONG x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      rows.push_back(static_cast<BYTE>(indices[at] - (y > 0 ? indices[at - width] : 0)));
    }
  }
  return rows;
}

// zlib's inflate of the whole stream, header and checksum checked; empty when it refuses.
std::vector<BYTE> Inflate(const std::vector<BYTE>& stream, std::size_t expected) {
  std::vector<BYTE> out(expected + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<BYTE*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const bool whole = result == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return whole ? out : std::vector<BYTE>{};
}

enum class Kind { Figure, Noise, Steps };

struct Case {
  const char* what;
  LONG width, height;
  Kind kind;  // noise: pieces that do not compress; steps: a quick stand-in at extreme sizes
};

std::vector<BYTE> Indices(const Case& c, std::mt19937& random) {
  if (c.kind == Kind::Figure) return testing_support::FigureIndices(c.width, c.height);
  std::vector<BYTE> indices(static_cast<std::size_t>(c.width) * c.height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = c.kind == Kind::Noise ? static_cast<BYTE>(random())
                                       : static_cast<BYTE>((i % c.width) / 7 + i / c.width / 5);
  }
  return indices;
}

TEST(SnapshotDeflate, EveryRowComesBackExactlyAndTheBytesAreTheSameOnAnyNumberOfThreads) {
  const std::vector<Case> cases = {
      {"one pel", 1, 1, Kind::Figure},
      {"one piece", 300, 200, Kind::Figure},
      {"many pieces of many rows", 1500, 1400, Kind::Figure},
      {"pieces of a few long rows", 65535, 20, Kind::Steps},
      {"a tall narrow picture", 3, 65535, Kind::Steps},
      {"noise in many pieces", 1000, 900, Kind::Noise},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const std::vector<BYTE> indices = Indices(c, random);
    const Picture picture{c.width, c.height, indices.data(), nullptr, 0};
    const Stream one = Deflate(picture, 1);
    ASSERT_TRUE(one.ok) << c.what << ": " << one.error;
    const std::vector<BYTE> rows = Filtered(indices, c.width, c.height);
    EXPECT_TRUE(Inflate(one.bytes, rows.size()) == rows) << c.what << ": not the rows";
    // The rows done only grow, to the last row.
    EXPECT_TRUE(std::is_sorted(one.rows.begin(), one.rows.end())) << c.what;
    EXPECT_EQ(one.rows.back(), c.height) << c.what;
    for (unsigned threads : {2u, 3u, 16u}) {
      const Stream many = Deflate(picture, threads);
      ASSERT_TRUE(many.ok) << c.what << ", " << threads << " threads: " << many.error;
      EXPECT_TRUE(many.bytes == one.bytes) << c.what << ", " << threads << " threads";
      EXPECT_TRUE(many.rows == one.rows) << c.what << ", " << threads << " threads";
    }
  }
}

// A sink that refuses (a failed write) stops the work at once, on one thread or many, with no
// reason of the compression's own.
TEST(SnapshotDeflate, ASinkThatRefusesStopsTheCompression) {
  const LONG width = 1200, height = 1000;
  const std::vector<BYTE> indices = testing_support::FigureIndices(width, height);
  const Picture picture{width, height, indices.data(), nullptr, 0};
  for (unsigned threads : {1u, 4u}) {
    for (int refuseAt : {0, 1, 3}) {
      int calls = 0;
      std::string error;
      const bool ok = snapshot::DeflateRows(
          picture, threads, [&](std::span<const BYTE>, LONG) { return calls++ < refuseAt; }, error);
      const std::string what =
          std::to_string(threads) + " threads, refused at call " + std::to_string(refuseAt);
      EXPECT_FALSE(ok) << what;
      EXPECT_EQ(error, "") << what;
      EXPECT_EQ(calls, refuseAt + 1) << what;
    }
  }
}

}  // namespace
