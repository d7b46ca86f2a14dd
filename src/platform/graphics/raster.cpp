#include "graphics/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// A drawing pass paints the same pels many times over: each box of a wave is mostly covered by
// the next one but one, and the waves cover most of the square outlines drawn before them.
// Rasterize therefore paints only what later boxes do not obviously cover, and paints it in
// horizontal bands of rows that stay in cache:
//  1. boxes are clipped, with rows counted from the top;
//  2. a cover map records, per tile, the last box that covers the whole tile;
//  3. each box is cut against the next few boxes, and what is left of it against the cover map:
//     only parts that no later box covers remain;
//  4. the parts are painted band by band, in drawing order within each band.
// Whatever is skipped is painted over by a later box, so every pel ends up as if each box had
// been painted in full, in order.
namespace platform::graphics {
namespace {

using std::int32_t;
using std::int64_t;
using std::size_t;
using std::uint32_t;

constexpr int kTileWidthShift = 5;
constexpr int kTileHeightShift = 4;
constexpr int32_t kTileWidth = 1 << kTileWidthShift;
constexpr int32_t kTileHeight = 1 << kTileHeightShift;
// How many following boxes each box is cut against, and into how many parts at most.
constexpr size_t kCutWindow = 4;
constexpr int kMaxParts = 16;
// Bands are about this many bytes, so that they stay in the second-level cache; their heights
// are powers of two, at least a tile row.
constexpr size_t kBandBytes = 256 * 1024;
constexpr int kMinBandShift = kTileHeightShift;
constexpr int kMaxBandShift = 9;
// The order of a box lives in the top 24 bits of a part's key.
constexpr size_t kMaxBoxesPerRun = (size_t{1} << 24) - 1;

// Columns x0..x1 and rows top..bottom, both inclusive; rows count from the top.
struct Rect {
  int32_t x0, x1, top, bottom;

  bool empty() const { return x0 > x1 || top > bottom; }
};

// A clipped box, or a part of one.
struct Part : Rect {
  uint32_t key;  // order << 8 | colour; the order counts boxes from 1 in drawing order

  uint32_t order() const { return key >> 8; }
  BYTE color() const { return static_cast<BYTE>(key); }
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.top <= b.bottom && b.top <= a.bottom;
}

// What is left of a rectangle once later rectangles are taken away from it, in at most
// kMaxParts pieces (beyond that, pieces are kept whole: painting too much is still right).
template <typename R>
class Remainder {
 public:
  explicit Remainder(const R& whole) : whole_(whole) { pieces_[0] = whole; }

  void Remove(const Rect& cover) {
    if (!Overlap(whole_, cover)) return;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      const R& piece = pieces_[i];
      if (!Overlap(piece, cover) || kept + 4 > kMaxParts) {
        spare_[kept++] = piece;
        continue;
      }
      // Above and below the cover the piece keeps its width; beside it, only shared rows.
      R part = piece;
      if (piece.top < cover.top) {
        part.bottom = cover.top - 1;
        spare_[kept++] = part;
      }
      if (piece.bottom > cover.bottom) {
        part.top = cover.bottom + 1;
        part.bottom = piece.bottom;
        spare_[kept++] = part;
      }
      part.top = std::max(piece.top, cover.top);
      part.bottom = std::min(piece.bottom, cover.bottom);
      if (piece.x0 < cover.x0) {
        part.x1 = cover.x0 - 1;
        spare_[kept++] = part;
      }
      if (piece.x1 > cover.x1) {
        part.x0 = cover.x1 + 1;
        part.x1 = piece.x1;
        spare_[kept++] = part;
      }
    }
    std::swap(pieces_, spare_);
    count_ = kept;
  }

  bool empty() const { return count_ == 0; }
  const R* begin() const { return pieces_; }
  const R* end() const { return pieces_ + count_; }

 private:
  R whole_;
  R buffers_[2][kMaxParts];
  R* pieces_ = buffers_[0];
  R* spare_ = buffers_[1];
  int count_ = 1;
};

// Kept per thread, so that a thread drawing pass after pass does not allocate for each.
struct Scratch {
  std::vector<Part> boxes;      // clipped, in drawing order
  std::vector<Rect> tiles;      // per clipped box, the tiles it covers whole
  std::vector<uint32_t> cover;  // per tile, the order of the last box covering it whole
  std::vector<Part> parts;      // what is left to paint, in drawing order
  std::vector<Part> banded;     // the same, grouped by first band
  std::vector<uint32_t> band_start;
  std::vector<Part> active, next_active;
};

thread_local RasterRecording* recording = nullptr;

class Rasterizer {
 public:
  Rasterizer(Scratch& scratch, BYTE* pels, int32_t width, int32_t height)
      : s_(scratch),
        pels_(pels),
        width_(width),
        height_(height),
        tiles_x_(((width - 1) >> kTileWidthShift) + 1),
        tiles_y_(((height - 1) >> kTileHeightShift) + 1) {
    while (band_shift_ < kMaxBandShift &&
           (static_cast<size_t>(width) << (band_shift_ + 1)) <= kBandBytes) {
      ++band_shift_;
    }
    bands_ = ((height - 1) >> band_shift_) + 1;
  }

  void Run(std::span<const Box> boxes) {
    Clip(boxes);
    MarkCover();
    Cut();
    GroupByBand();
    PaintBands();
  }

 private:
  void Clip(std::span<const Box> boxes) {
    s_.boxes.clear();
    s_.tiles.clear();
    s_.boxes.reserve(boxes.size());
    s_.tiles.reserve(boxes.size());
    uint32_t order = 0;
    for (const Box& box : boxes) {
      ++order;
      const int32_t x0 = std::max<int32_t>(box.x0, 0);
      const int32_t x1 = std::min<int32_t>(box.x1, width_ - 1);
      const int32_t y0 = std::max<int32_t>(box.y0, 0);
      const int32_t y1 = std::min<int32_t>(box.y1, height_ - 1);
      if (x0 > x1 || y0 > y1) continue;
      const Part part{{x0, x1, height_ - 1 - y1, height_ - 1 - y0}, order << 8 | box.color};
      s_.boxes.push_back(part);
      s_.tiles.push_back(WholeTiles(part));
    }
  }

  // Tiles at the right and bottom edges are whole when their pels on the surface are covered.
  Rect WholeTiles(const Rect& r) const {
    return {(r.x0 >> kTileWidthShift) + ((r.x0 & (kTileWidth - 1)) != 0),
            r.x1 == width_ - 1 ? tiles_x_ - 1 : ((r.x1 + 1) >> kTileWidthShift) - 1,
            (r.top >> kTileHeightShift) + ((r.top & (kTileHeight - 1)) != 0),
            r.bottom == height_ - 1 ? tiles_y_ - 1 : ((r.bottom + 1) >> kTileHeightShift) - 1};
  }

  // A tile's entry ends up as the order of the last box covering it whole. Boxes are marked in
  // order, and a box skips the tiles that one of the next few boxes marks anyway.
  void MarkCover() {
    s_.cover.assign(static_cast<size_t>(tiles_x_) * tiles_y_, 0);
    const size_t count = s_.boxes.size();
    for (size_t i = 0; i < count; ++i) {
      if (s_.tiles[i].empty()) continue;
      Remainder<Rect> left(s_.tiles[i]);
      for (size_t j = i + 1; j < std::min(count, i + 1 + kCutWindow) && !left.empty(); ++j) {
        if (!s_.tiles[j].empty()) left.Remove(s_.tiles[j]);
      }
      const uint32_t order = s_.boxes[i].order();
      for (const Rect& t : left) {
        for (int32_t ty = t.top; ty <= t.bottom; ++ty) {
          uint32_t* row = s_.cover.data() + static_cast<size_t>(ty) * tiles_x_;
          std::fill(row + t.x0, row + t.x1 + 1, order);
        }
      }
    }
  }

  // Replaces each box by the parts of it that the next few boxes leave uncovered, and those by
  // what the cover map leaves of them.
  void Cut() {
    s_.parts.clear();
    s_.band_start.assign(static_cast<size_t>(bands_) + 1, 0);
    const size_t count = s_.boxes.size();
    for (size_t i = 0; i < count; ++i) {
      Remainder<Part> left(s_.boxes[i]);
      for (size_t j = i + 1; j < std::min(count, i + 1 + kCutWindow) && !left.empty(); ++j) {
        left.Remove(s_.boxes[j]);
      }
      for (const Part& part : left) KeepUncovered(part);
    }
  }

  // Keeps the parts of part in tiles that no later box covers whole. Runs of tiles that are
  // open across the whole part's width merge from one tile row to the next.
  void KeepUncovered(const Part& part) {
    const uint32_t order = part.order();
    const int32_t tx0 = part.x0 >> kTileWidthShift;
    const int32_t tx1 = part.x1 >> kTileWidthShift;
    const int32_t ty0 = part.top >> kTileHeightShift;
    const int32_t ty1 = part.bottom >> kTileHeightShift;
    if (tx0 == tx1) {  // one tile column, as lines are: a run of open tiles is one part
      const uint32_t* cover = s_.cover.data() + static_cast<size_t>(ty0) * tiles_x_ + tx0;
      for (int32_t ty = ty0; ty <= ty1;) {
        for (; ty <= ty1 && *cover > order; ++ty) cover += tiles_x_;
        if (ty > ty1) break;
        const int32_t first = ty;
        for (; ty <= ty1 && *cover <= order; ++ty) cover += tiles_x_;
        Keep(part, part.x0, part.x1, std::max(part.top, first << kTileHeightShift),
             std::min(part.bottom, (ty << kTileHeightShift) - 1));
      }
      return;
    }
    int32_t open_top = -1;  // first row of the pending whole-width run, if any
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
      const uint32_t* cover = s_.cover.data() + static_cast<size_t>(ty) * tiles_x_;
      const int32_t top = std::max(part.top, ty << kTileHeightShift);
      int32_t t = tx0;
      while (t <= tx1 && cover[t] <= order) ++t;
      if (t > tx1) {
        if (open_top < 0) open_top = top;
        continue;
      }
      if (open_top >= 0) Keep(part, part.x0, part.x1, open_top, top - 1);
      open_top = -1;
      const int32_t bottom = std::min(part.bottom, (ty << kTileHeightShift) + kTileHeight - 1);
      if (t > tx0) Keep(part, part.x0, (t << kTileWidthShift) - 1, top, bottom);
      while (t <= tx1) {
        while (t <= tx1 && cover[t] > order) ++t;
        if (t > tx1) break;
        int32_t u = t;
        while (u < tx1 && cover[u + 1] <= order) ++u;
        Keep(part, std::max(part.x0, t << kTileWidthShift),
             std::min(part.x1, (u << kTileWidthShift) + kTileWidth - 1), top, bottom);
        t = u + 1;
      }
    }
    if (open_top >= 0) Keep(part, part.x0, part.x1, open_top, part.bottom);
  }

  void Keep(const Part& part, int32_t x0, int32_t x1, int32_t top, int32_t bottom) {
    s_.parts.push_back({{x0, x1, top, bottom}, part.key});
    ++s_.band_start[(top >> band_shift_) + 1];
  }

  // A stable counting sort by first band keeps drawing order within each band's list.
  void GroupByBand() {
    std::vector<uint32_t>& start = s_.band_start;
    for (int32_t b = 0; b < bands_; ++b) start[b + 1] += start[b];
    s_.banded.resize(s_.parts.size());
    // start[b] serves as band b's fill position and so ends up where band b + 1 starts.
    for (const Part& part : s_.parts) s_.banded[start[part.top >> band_shift_]++] = part;
    for (int32_t b = bands_; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
  }

  void PaintBands() {
    s_.active.clear();
    for (int32_t b = 0; b < bands_; ++b) {
      const int32_t top = b << band_shift_;
      const int32_t bottom = top + std::min(height_ - 1 - top, (1 << band_shift_) - 1);
      s_.next_active.clear();
      // Merges the parts still active with those starting in this band, in drawing order.
      const Part* older = s_.active.data();
      const Part* older_end = older + s_.active.size();
      const Part* newer = s_.banded.data() + s_.band_start[b];
      const Part* newer_end = s_.banded.data() + s_.band_start[b + 1];
      while (older != older_end || newer != newer_end) {
        const Part& part = newer == newer_end || (older != older_end && older->key < newer->key)
                               ? *older++
                               : *newer++;
        Paint(part, std::max(part.top, top), std::min(part.bottom, bottom));
        if (part.bottom > bottom) s_.next_active.push_back(part);
      }
      std::swap(s_.active, s_.next_active);
    }
  }

  void Paint(const Part& part, int32_t top, int32_t bottom) {
    const size_t stride = static_cast<size_t>(width_);
    const BYTE color = part.color();
    BYTE* pel = pels_ + static_cast<size_t>(top) * stride + part.x0;
    if (part.x0 == part.x1) {
      for (int32_t row = top; row <= bottom; ++row, pel += stride) *pel = color;
      return;
    }
    const size_t width = static_cast<size_t>(part.x1 - part.x0 + 1);
    for (int32_t row = top; row <= bottom; ++row, pel += stride) std::memset(pel, color, width);
  }

  Scratch& s_;
  BYTE* const pels_;
  const int32_t width_, height_;
  const int32_t tiles_x_, tiles_y_;
  int band_shift_ = kMinBandShift;  // bands are 1 << band_shift_ rows
  int32_t bands_ = 0;
};

}  // namespace

RasterRecording::RasterRecording() : outer_(recording) {
  recording = this;
}

RasterRecording::~RasterRecording() {
  recording = outer_;
}

void Rasterize(std::span<const Box> boxes, BYTE* pels, LONG width, LONG height) {
  if (recording != nullptr) {
    recording->boxes_.insert(recording->boxes_.end(), boxes.begin(), boxes.end());
  }
  if (width <= 0 || height <= 0) return;
  thread_local Scratch scratch;
  Rasterizer rasterizer(scratch, pels, width, height);
  while (!boxes.empty()) {
    const size_t run = std::min(boxes.size(), kMaxBoxesPerRun);
    rasterizer.Run(boxes.first(run));
    boxes = boxes.subspan(run);
  }
}

}  // namespace platform::graphics
