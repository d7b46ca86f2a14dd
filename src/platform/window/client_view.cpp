/*
 * Turns a client's palette indices into 32-bit colours for the screen, and lets other readers see
 * the indices themselves. The surface and the colour table have separate locks, and no method here
 * holds both at once. Changes to the pels wait for the surface lock, while the readers only try it
 * and return false when a drawing pass has it. Generation numbers tell readers about new pels, and
 * lookupVersion_ tells Expand when its converted colours are stale.
 */
#include "window/client_view.h"

#include <algorithm>
#include <cstring>

#include "driver/driver.h"
#include "graphics/expand.h"
#include "graphics/palette.h"

namespace platform::window {

ClientView::ClientView(driver::Driver& driver)
    : driver_(driver), surface_(std::make_shared<graphics::Surface>()) {
  // Until a palette is realized, every index shows the window colour.
  lookup_.fill(graphics::kWindowColorRgb);
}

bool ClientView::Resize(LONG width, LONG height) {
  graphics::Surface& s = *surface_;
  std::lock_guard lock(s.mutex);
  // The surface keeps its pels and its generation when the size stays the same.
  if (width == s.width && height == s.height) return true;
  graphics::Surface fresh;
  if (!fresh.Reset(width, height)) {
    // The old pels and the new ones may not fit side by side where the new ones alone do: a
    // resize draws the client afresh anyway.
    s.Reset(0, 0);
    width_ = height_ = 0;
    ++s.generation;
    if (!fresh.Reset(width, height)) return false;
  }
  const LONG rows = std::min(height, s.height);
  const LONG columns = std::min(width, s.width);
  // Both row numbers count back from the last row, since the client's origin is bottom-left.
  // Shrinking from 100 to 80 rows copies old row 99 to new row 79 and drops the top 20.
  for (LONG y = 0; y < rows; ++y) {  // y counted up from the bottom row
    std::memcpy(&fresh.pels[static_cast<std::size_t>(height - 1 - y) * width],
                &s.pels[static_cast<std::size_t>(s.height - 1 - y) * s.width], columns);
  }
  s.pels = std::move(fresh.pels);
  s.width = width_ = width;
  s.height = height_ = height;
  ++s.generation;
  changed_ = true;
  return true;
}

void ClientView::Erase() {
  graphics::Surface& s = *surface_;
  std::lock_guard lock(s.mutex);
  std::fill(s.pels.begin(), s.pels.end(), graphics::kWindowColorIndex);
  ++s.generation;
  changed_ = true;
}

LONG ClientView::Realize(HPAL palette) {
  graphics::PaletteEntries entries;
  if (!graphics::QueryPaletteEntries(palette, entries)) return 0;
  const auto lookup = graphics::ColorLookup(entries);
  LONG changes = 0;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < lookup.size(); ++i) changes += lookup[i] != lookup_[i];
    lookup_ = lookup;
    ++lookupVersion_;
    // Recorded even when no colour differs, because PaletteAnimated compares against it to decide
    // whether an animation concerns this client.
    realized_ = palette;
  }
  if (changes != 0) {
    changed_ = true;
    driver_.Wake();
  }
  return changes;
}

void ClientView::Drawn() {
  // Raised before the wake, so that a thread woken by it already finds the change.
  changed_ = true;
  driver_.Wake();
}

void ClientView::PaletteAnimated(HPAL palette) {
  graphics::PaletteEntries entries;
  if (!graphics::QueryPaletteEntries(palette, entries)) return;
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock that Realize writes realized_ with, so the table cannot be
    // overwritten with the entries of a palette that has just been replaced.
    if (palette != realized_) return;
    lookup_ = graphics::ColorLookup(entries);
    ++lookupVersion_;
  }
  ++animations_;
  changed_ = true;
  driver_.WakeToPresent();
}

namespace {

// Swaps the red and blue bytes for any layout but kXrgb: 0x00112233 becomes 0x00332211. The swap
// clears the top byte, so alpha has to be or'ed in afterwards.
ULONG InLayout(ULONG rgb, driver::PelLayout layout) {
  if (layout == driver::PelLayout::kXrgb) return rgb;
  return (rgb & 0x0000FF00u) | ((rgb & 0xFFu) << 16) | ((rgb >> 16) & 0xFFu);
}

}  // namespace

bool ClientView::Expand(ULONG* out, std::size_t strideBytes, LONG width, LONG height, ULONG alpha,
                        driver::PelLayout layout) {
  {
    std::lock_guard lock(mutex_);
    // The table is converted again only when the colours, alpha or layout differ from the last
    // call. shown_ is still read after this lock is released, so two calls must not overlap.
    if (shownVersion_ != lookupVersion_ || shownAlpha_ != alpha || shownLayout_ != layout) {
      shown_ = lookup_;
      for (ULONG& colour : shown_) colour = InLayout(colour, layout) | alpha;
      shownVersion_ = lookupVersion_;
      shownAlpha_ = alpha;
      shownLayout_ = layout;
    }
  }
  graphics::Surface& s = *surface_;
  std::unique_lock surface_lock(s.mutex, std::try_to_lock);
  if (!surface_lock.owns_lock()) return false;
  if (width <= 0 || height <= 0) return true;
  const ULONG background = InLayout(graphics::kWindowColorRgb, layout) | alpha;
  // Rows are matched bottom-up, as the client's origin is its bottom-left corner: the output's
  // top rows beyond the surface, then the surface's bottom rows, each with the window colour
  // right of the surface's columns.
  const LONG above = std::max<LONG>(height - s.height, 0);
  // With a height of 120 over a 100-row surface, above is 20 and all 100 rows follow it. With a
  // height of 80, above is 0 and the source starts at surface row 20, cutting off the top.
  const LONG rows = height - above;
  const LONG columns = std::min(width, s.width);
  auto* first = reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(out) + above * strideBytes);
  graphics::Fill(background, out, strideBytes, width, above);
  graphics::Expand({&shown_, s.pels.data() + static_cast<std::size_t>(s.height - rows) * s.width,
                    static_cast<std::size_t>(s.width), first, strideBytes,
                    static_cast<std::size_t>(columns), static_cast<std::size_t>(rows)});
  if (columns < width) {
    graphics::Fill(background, first + columns, strideBytes, width - columns, rows);
  }
  return true;
}

ULONG ClientView::BlankRgb() const {
  return graphics::kWindowColorRgb;
}

bool ClientView::ReadIndexed(driver::IndexedPels& out) const {
  // The view's pointers hold only during the callback, so everything is copied inside it. When the
  // surface is busy the callback does not run and out stays as it was.
  return ViewIndexed([&out](const driver::IndexedView& view) {
    out.lookup = *view.lookup;
    out.animations = view.animations;
    out.width = view.width;
    out.height = view.height;
    out.indices.assign(view.indices,
                       view.indices + static_cast<std::size_t>(view.width) * view.height);
  });
}

bool ClientView::ViewIndexed(const std::function<void(const driver::IndexedView&)>& read) const {
  const std::array<ULONG, 256> lookup = Lookup();
  const ULONG animations = animations_;
  graphics::Surface& s = *surface_;
  // The lock is held while read runs, so the pels cannot be resized or erased under it, and a slow
  // reader holds up drawing.
  std::unique_lock surface_lock(s.mutex, std::try_to_lock);
  if (!surface_lock.owns_lock()) return false;
  read(driver::IndexedView{s.width, s.height, s.pels.data(), &lookup, animations, s.generation});
  return true;
}

std::array<ULONG, 256> ClientView::Lookup() const {
  std::lock_guard lock(mutex_);
  return lookup_;
}

bool ClientView::ReadIndices(ULONG* generation,
                             const std::function<void(const driver::IndexView&)>& read) const {
  graphics::Surface& s = *surface_;
  std::unique_lock surface_lock(s.mutex, std::try_to_lock);
  if (!surface_lock.owns_lock()) return false;
  // True without calling read means the caller already has this generation. On false *generation
  // is left alone, so the next call tries again.
  if (s.generation == *generation) return true;
  read({s.pels.data(), s.width, s.height});
  *generation = s.generation;
  return true;
}

}  // namespace platform::window
