#include "graphics/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

#include "common/processors.h"
#include "common/signals_held.h"

// A drawing pass paints the same pels many times over: each box of a wave is mostly covered by
// the next one but one, and the waves cover most of the square outlines drawn before them.
// Rasterize therefore paints only what later boxes do not obviously cover, in horizontal bands
// of rows that stay in cache:
//  1. a cover map records, per tile, the last box that covers the whole tile;
//  2. each box, clipped, is cut against the next few boxes, and what is left of it against the
//     cover map: only parts that no later box covers remain;
//  3. the parts are painted band by band, in drawing order within each band.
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
constexpr size_t kCutWindow = 3;
constexpr int kMaxParts = 16;
// Bands are about this many bytes, so that they stay in the second-level cache; their heights
// are powers of two, at least a tile row.
constexpr size_t kBandBytes = 256 * 1024;
constexpr int kMinBandShift = kTileHeightShift;
constexpr int kMaxBandShift = 9;
// Rows whose starts lie a multiple of this apart share the first-level cache's sets, of which
// each holds this many lines: a band holds no more such rows, or the pels of one vertical line
// evict each other (at 8192x8192, 16-row bands took 2.6 times as long to paint as 8-row ones).
constexpr size_t kCacheSetPeriod = 4096;
constexpr size_t kCacheWays = 8;
// Surfaces of at least this many pels are painted on several threads, each with this many bands
// at least.
constexpr size_t kThreadedPels = size_t{16} << 20;
constexpr int32_t kBandsPerThread = 16;
// Orders are 16 bits, so that the cover map stays small; longer lists go in runs.
constexpr size_t kMaxBoxesPerRun = 0xFFFF;

// Columns x0..x1 and rows top..bottom, both inclusive; rows count from the top.
struct Rect {
  int32_t x0, x1, top, bottom;

  bool empty() const { return x0 > x1 || top > bottom; }
};

// A clipped box, or a part of one.
struct Part : Rect {
  std::uint16_t order;  // of the box in its run, counting from 1
  BYTE color;
};

// Fills rows of width pels, n <= width <= 2n, with two stores of n bytes that meet or overlap.
template <size_t n>
void FillRows(BYTE* pel, size_t rows, size_t stride, size_t width, std::uint64_t pattern) {
  for (size_t row = 0; row < rows; ++row) {
    std::memcpy(pel + row * stride, &pattern, n);
    std::memcpy(pel + row * stride + width - n, &pattern, n);
  }
}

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
      KeepOutside<&Rect::top, &Rect::bottom>(part, cover, kept);
      KeepOutside<&Rect::x0, &Rect::x1>(part, cover, kept);
    }
    std::swap(pieces_, spare_);
    count_ = kept;
  }

  bool empty() const { return count_ == 0; }
  const R* begin() const { return pieces_; }
  const R* end() const { return pieces_ + count_; }

 private:
  // Keeps what of part lies before and after cover between the bounds lo and hi (rows or
  // columns), then narrows part to what lies alongside cover.
  template <int32_t Rect::*lo, int32_t Rect::*hi>
  void KeepOutside(R& part, const Rect& cover, int& kept) {
    if (part.*lo < cover.*lo) {
      R before = part;
      before.*hi = cover.*lo - 1;
      spare_[kept++] = before;
    }
    if (part.*hi > cover.*hi) {
      R after = part;
      after.*lo = cover.*hi + 1;
      spare_[kept++] = after;
    }
    part.*lo = std::max(part.*lo, cover.*lo);
    part.*hi = std::min(part.*hi, cover.*hi);
  }

  R whole_;
  R buffers_[2][kMaxParts];
  R* pieces_ = buffers_[0];
  R* spare_ = buffers_[1];
  int count_ = 1;
};

// Kept per thread, so that a thread drawing pass after pass does not allocate for each.
struct Scratch {
  // Per tile, the order of the last box covering it whole; a column of tiles after another,
  // since lines walk down them.
  std::vector<std::uint16_t> cover;
  std::vector<Part> parts;       // what is left to paint, in drawing order
  std::vector<uint32_t> banded;  // indices of the parts, grouped by first band
  std::vector<uint32_t> band_start;
  std::vector<uint32_t> active, next_active;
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
    const size_t rows_apart =
        kCacheSetPeriod / std::gcd(static_cast<size_t>(width), kCacheSetPeriod);
    const size_t most_rows = kCacheWays * rows_apart;
    if ((size_t{1} << band_shift_) > most_rows) --band_shift_;
    while (band_shift_ < kMaxBandShift &&
           (static_cast<size_t>(width) << (band_shift_ + 1)) <= kBandBytes &&
           (size_t{2} << band_shift_) <= most_rows) {
      ++band_shift_;
    }
    bands_ = ((height - 1) >> band_shift_) + 1;
  }

  void Run(std::span<const Box> boxes) {
    MarkCover(boxes);
    Cut(boxes);
    GroupByBand();
    PaintBands();
  }

 private:
  // Tiles at the right and bottom edges are whole when their pels on the surface are covered.
  Rect WholeTiles(const Rect& r) const {
    return {(r.x0 >> kTileWidthShift) + ((r.x0 & (kTileWidth - 1)) != 0),
            r.x1 == width_ - 1 ? tiles_x_ - 1 : ((r.x1 + 1) >> kTileWidthShift) - 1,
            (r.top >> kTileHeightShift) + ((r.top & (kTileHeight - 1)) != 0),
            r.bottom == height_ - 1 ? tiles_y_ - 1 : ((r.bottom + 1) >> kTileHeightShift) - 1};
  }

  // Box i of the run (its order is i + 1) on the surface; empty when it lies off it. Rows are
  // computed from clipped values only, which cannot overflow.
  Part Clip(std::span<const Box> run, size_t i) const {
    const Box& box = run[i];
    const int32_t y0 = std::max<int32_t>(box.y0, 0);
    const int32_t y1 = std::min<int32_t>(box.y1, height_ - 1);
    return {{std::max<int32_t>(box.x0, 0), std::min<int32_t>(box.x1, width_ - 1),
             height_ - 1 - std::max(y1, y0 - 1), height_ - 1 - y0},
            static_cast<std::uint16_t>(i + 1),
            box.color};
  }

  // Whether box, as given, reaches part, which lies on the surface: a test on the unclipped box
  // that spares clipping the many later boxes that do not.
  bool Reaches(const Box& box, const Part& part) const {
    return box.x0 <= part.x1 && part.x0 <= box.x1 && box.y0 <= height_ - 1 - part.top &&
           height_ - 1 - part.bottom <= box.y1;
  }

  // A tile's entry ends up as the order of the last box covering it whole. Boxes are marked in
  // order, and a box skips the tiles that one of the next few boxes marks anyway.
  void MarkCover(std::span<const Box> run) {
    s_.cover.assign(static_cast<size_t>(tiles_x_) * tiles_y_, 0);
    for (size_t i = 0; i < run.size(); ++i) {
      const Part box = Clip(run, i);
      if (box.empty()) continue;
      const Rect whole = WholeTiles(box);
      if (whole.empty()) continue;
      Remainder<Rect> left(whole);
      for (size_t j = i + 1; j < std::min(run.size(), i + 1 + kCutWindow) && !left.empty(); ++j) {
        if (!Reaches(run[j], box)) continue;
        const Rect tiles = WholeTiles(Clip(run, j));
        if (!tiles.empty()) left.Remove(tiles);
      }
      const std::uint16_t order = box.order;
      for (const Rect& t : left) {
        for (int32_t tx = t.x0; tx <= t.x1; ++tx) {
          std::uint16_t* column = Cover(tx);
          std::fill(column + t.top, column + t.bottom + 1, order);
        }
      }
    }
  }

  // Replaces each box by the parts of it that the next few boxes leave uncovered, and those by
  // what the cover map leaves of them.
  void Cut(std::span<const Box> run) {
    s_.parts.clear();
    s_.parts.reserve(run.size() + run.size() / 2);
    s_.band_start.assign(static_cast<size_t>(bands_) + 1, 0);
    for (size_t i = 0; i < run.size(); ++i) {
      const Part box = Clip(run, i);
      if (box.empty()) continue;
      // What neighbours cover of a line is a pel or two, not worth cutting for; a later box
      // over a stretch of it shows in the cover map.
      if (box.x0 == box.x1 || box.top == box.bottom) {
        KeepUncovered(box);
        continue;
      }
      Remainder<Part> left(box);
      for (size_t j = i + 1; j < std::min(run.size(), i + 1 + kCutWindow) && !left.empty(); ++j) {
        if (Reaches(run[j], box)) left.Remove(Clip(run, j));
      }
      for (const Part& part : left) KeepUncovered(part);
    }
  }

  // Keeps the parts of part in tiles that no later box covers whole. Runs of tiles that are
  // open across the whole part's width merge from one tile row to the next.
  void KeepUncovered(const Part& part) {
    const std::uint16_t order = part.order;
    const int32_t tx0 = part.x0 >> kTileWidthShift;
    const int32_t tx1 = part.x1 >> kTileWidthShift;
    const int32_t ty0 = part.top >> kTileHeightShift;
    const int32_t ty1 = part.bottom >> kTileHeightShift;
    if (tx0 == tx1) {  // one tile column, as lines are: a run of open tiles is one part
      const std::uint16_t* cover = Cover(tx0);
      for (int32_t ty = ty0; ty <= ty1;) {
        while (ty <= ty1 && cover[ty] > order) ++ty;
        if (ty > ty1) break;
        const int32_t first = ty;
        while (ty <= ty1 && cover[ty] <= order) ++ty;
        Keep(part, part.x0, part.x1, std::max(part.top, first << kTileHeightShift),
             LastRow(part, ty - 1));
      }
      return;
    }
    int32_t open_top = -1;  // first row of the pending whole-width run, if any
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
      auto cover = [&](int32_t tx) { return Cover(tx)[ty]; };
      const int32_t top = std::max(part.top, ty << kTileHeightShift);
      int32_t t = tx0;
      while (t <= tx1 && cover(t) <= order) ++t;
      if (t > tx1) {
        if (open_top < 0) open_top = top;
        continue;
      }
      if (open_top >= 0) Keep(part, part.x0, part.x1, open_top, top - 1);
      open_top = -1;
      const int32_t bottom = LastRow(part, ty);
      if (t > tx0) Keep(part, part.x0, (t << kTileWidthShift) - 1, top, bottom);
      while (t <= tx1) {
        while (t <= tx1 && cover(t) > order) ++t;
        if (t > tx1) break;
        int32_t u = t;
        while (u < tx1 && cover(u + 1) <= order) ++u;
        Keep(part, std::max(part.x0, t << kTileWidthShift), LastColumn(part, u), top, bottom);
        t = u + 1;
      }
    }
    if (open_top >= 0) Keep(part, part.x0, part.x1, open_top, part.bottom);
  }

  // The last row of tile row ty, or column of tile column tx, that part has; in 64 bits, since
  // the tile's last one may lie beyond what 32 bits hold.
  static int32_t LastRow(const Part& part, int32_t ty) {
    return static_cast<int32_t>(
        std::min<int64_t>(part.bottom, (int64_t{ty} << kTileHeightShift) + kTileHeight - 1));
  }
  static int32_t LastColumn(const Part& part, int32_t tx) {
    return static_cast<int32_t>(
        std::min<int64_t>(part.x1, (int64_t{tx} << kTileWidthShift) + kTileWidth - 1));
  }

  std::uint16_t* Cover(int32_t tx) { return s_.cover.data() + static_cast<size_t>(tx) * tiles_y_; }

  void Keep(const Part& part, int32_t x0, int32_t x1, int32_t top, int32_t bottom) {
    s_.parts.push_back({{x0, x1, top, bottom}, part.order, part.color});
    ++s_.band_start[(top >> band_shift_) + 1];
  }

  // A stable counting sort by first band keeps drawing order within each band's list.
  void GroupByBand() {
    std::vector<uint32_t>& start = s_.band_start;
    for (int32_t b = 0; b < bands_; ++b) start[b + 1] += start[b];
    s_.banded.resize(s_.parts.size());
    // start[b] serves as band b's fill position and so ends up where band b + 1 starts.
    for (uint32_t i = 0; i < s_.parts.size(); ++i) {
      s_.banded[start[s_.parts[i].top >> band_shift_]++] = i;
    }
    for (int32_t b = bands_; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
  }

  void PaintBands() {
    const unsigned threads = PaintingThreads();
    if (threads <= 1) {
      s_.active.clear();
      PaintRange(0, bands_, s_.active, s_.active, s_.next_active);
      return;
    }
    // Each thread paints a run of bands, starting with the parts drawn above its first band that
    // reach into it: one pass over the parts, in drawing order, finds them for every run.
    std::vector<int32_t> first(threads + 1);
    for (unsigned t = 0; t <= threads; ++t) first[t] = static_cast<int32_t>(bands_ * t / threads);
    std::vector<std::vector<uint32_t>> starting(threads), active(threads), next(threads);
    for (uint32_t i = 0; i < s_.parts.size(); ++i) {
      const int32_t from = s_.parts[i].top >> band_shift_, to = s_.parts[i].bottom >> band_shift_;
      auto t = std::upper_bound(first.begin() + 1, first.end() - 1, from) - first.begin();
      for (; t < static_cast<std::ptrdiff_t>(threads) && first[t] <= to; ++t) {
        starting[t].push_back(i);
      }
    }
    // A run whose thread could not start, or whose lists ran out of memory, is painted here
    // afterwards: painting bands again in drawing order leaves them as once.
    std::vector<char> done(threads, 0);
    {
      std::vector<std::thread> painters;
      const platform::SignalsHeld held;
      for (unsigned t = 1; t < threads; ++t) {
        try {
          painters.emplace_back([&, t] {
            try {
              PaintRange(first[t], first[t + 1], starting[t], active[t], next[t]);
              done[t] = 1;
            } catch (const std::bad_alloc&) {
            }
          });
        } catch (const std::system_error&) {  // no thread to be had
          break;
        } catch (const std::bad_alloc&) {  // no room for its state or its place in painters
          break;
        }
      }
      try {
        PaintRange(first[0], first[1], starting[0], active[0], next[0]);
        done[0] = 1;
      } catch (const std::bad_alloc&) {
      }
      for (std::thread& painter : painters) painter.join();
    }
    for (unsigned t = 0; t < threads; ++t) {
      if (!done[t]) PaintRange(first[t], first[t + 1], starting[t], s_.active, s_.next_active);
    }
  }

  // Threads that share the painting: one on small surfaces, where another costs more than it
  // saves (3840x2160 paints in 2 ms), else as many as may run, each with some bands.
  unsigned PaintingThreads() const {
    if (static_cast<size_t>(width_) * static_cast<size_t>(height_) < kThreadedPels) return 1;
    return std::clamp<unsigned>(static_cast<unsigned>(bands_ / kBandsPerThread), 1,
                                UsableProcessors());
  }

  // Paints bands first..end - 1 from the parts in starting (those drawn above the first band
  // that reach into it, in drawing order) and those starting in them; active and next are
  // scratch, and starting may be active itself.
  void PaintRange(int32_t first, int32_t end, const std::vector<uint32_t>& starting,
                  std::vector<uint32_t>& active, std::vector<uint32_t>& next) {
    if (&active != &starting) active.assign(starting.begin(), starting.end());
    for (int32_t b = first; b < end; ++b) {
      const int32_t top = b << band_shift_;
      const int32_t bottom = top + std::min(height_ - 1 - top, (1 << band_shift_) - 1);
      next.clear();
      // Merges the parts still active with those starting in this band; parts are numbered in
      // drawing order.
      const uint32_t* older = active.data();
      const uint32_t* older_end = older + active.size();
      const uint32_t* newer = s_.banded.data() + s_.band_start[b];
      const uint32_t* newer_end = s_.banded.data() + s_.band_start[b + 1];
      while (older != older_end || newer != newer_end) {
        const uint32_t index =
            newer == newer_end || (older != older_end && *older < *newer) ? *older++ : *newer++;
        const Part& part = s_.parts[index];
        Paint(part, std::max(part.top, top), std::min(part.bottom, bottom));
        if (part.bottom > bottom) next.push_back(index);
      }
      std::swap(active, next);
    }
  }

  // Most of what is left are vertical runs one pel wide and slivers a few pels wide: those are
  // stored directly, row by row; only wider rows go to memset.
  void Paint(const Part& part, int32_t top, int32_t bottom) {
    const size_t stride = static_cast<size_t>(width_);
    const BYTE color = part.color;
    BYTE* const pel = pels_ + static_cast<size_t>(top) * stride + part.x0;
    const size_t rows = static_cast<size_t>(bottom - top) + 1;
    const size_t width = static_cast<size_t>(part.x1 - part.x0) + 1;
    if (width == 1) {
      for (size_t row = 0; row < rows; ++row) pel[row * stride] = color;
    } else if (width <= 16) {
      const std::uint64_t pattern = 0x0101010101010101u * color;
      if (width >= 8) {
        FillRows<8>(pel, rows, stride, width, pattern);
      } else if (width >= 4) {
        FillRows<4>(pel, rows, stride, width, pattern);
      } else {
        FillRows<2>(pel, rows, stride, width, pattern);
      }
    } else {
      for (size_t row = 0; row < rows; ++row) std::memset(pel + row * stride, color, width);
    }
  }

  Scratch& s_;
  BYTE* const pels_;
  const int32_t width_, height_;
  const int32_t tiles_x_, tiles_y_;
  int band_shift_ = kMinBandShift;  // bands are 1 << band_shift_ rows, half a tile row at least
  int32_t bands_ = 0;
};

// Every box in full, in order: what the rasterizer gives, without the memory it needs.
void PaintInOrder(std::span<const Box> boxes, BYTE* pels, int32_t width, int32_t height) {
  for (const Box& box : boxes) {
    const int32_t x0 = std::max<int32_t>(box.x0, 0), x1 = std::min<int32_t>(box.x1, width - 1);
    const int32_t y0 = std::max<int32_t>(box.y0, 0), y1 = std::min<int32_t>(box.y1, height - 1);
    if (x0 > x1 || y0 > y1) continue;
    for (int32_t y = y0; y <= y1; ++y) {
      std::memset(pels + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x0,
                  box.color, static_cast<size_t>(x1 - x0) + 1);
    }
  }
}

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
    try {
      rasterizer.Run(boxes.first(run));
    } catch (const std::bad_alloc&) {
      // Whatever the run painted before memory ran out, painting all of it again in order
      // leaves every pel as the run would have.
      scratch = Scratch{};
      PaintInOrder(boxes.first(run), pels, width, height);
    }
    boxes = boxes.subspan(run);
  }
}

}  // namespace platform::graphics
