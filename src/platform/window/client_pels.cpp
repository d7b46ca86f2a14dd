/*
 * Holds a client's pels as palette indices and its colours as a separate table, so a palette
 * change replaces the table and leaves the pels alone. Each half has its own lock, and no method
 * here holds both at once. Drawing and palette animation raise changed_ before they wake the
 * driver, and Lend shows both halves to a reader for the length of one call.
 */
#include "window/client_pels.h"

#include <algorithm>
#include <cstring>

#include "driver/driver.h"
#include "graphics/palette.h"

namespace platform::window {

ClientPels::ClientPels(driver::Driver& driver)
    : driver_(driver), surface_(std::make_shared<graphics::Surface>()) {
  lookup_.fill(graphics::kWindowColorRgb);
}

bool ClientPels::Resize(LONG width, LONG height) {
  graphics::Surface& s = *surface_;
  std::lock_guard lock(s.mutex);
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
  // Growing from 100 to 150 rows copies old row 99 to new row 149, so the bottom edges stay
  // together.
  const LONG rows = std::min(height, s.height);
  const LONG columns = std::min(width, s.width);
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

void ClientPels::Erase() {
  graphics::Surface& s = *surface_;
  std::lock_guard lock(s.mutex);
  std::fill(s.pels.begin(), s.pels.end(), graphics::kWindowColorIndex);
  ++s.generation;
  changed_ = true;
}

LONG ClientPels::Realize(HPAL palette) {
  graphics::PaletteEntries entries;
  if (!graphics::QueryPaletteEntries(palette, entries)) return 0;
  const auto lookup = graphics::ColorLookup(entries);
  LONG changes = 0;
  {
    std::lock_guard lock(mutex_);
    // Compared before the table is replaced; each differing entry adds one.
    for (std::size_t i = 0; i < lookup.size(); ++i) changes += lookup[i] != lookup_[i];
    lookup_ = lookup;
    ++lookupVersion_;
    realized_ = palette;
  }
  if (changes != 0) {
    changed_ = true;
    driver_.Wake();
  }
  return changes;
}

void ClientPels::Drawn() {
  changed_ = true;
  driver_.Wake();
}

void ClientPels::PaletteAnimated(HPAL palette) {
  graphics::PaletteEntries entries;
  if (!graphics::QueryPaletteEntries(palette, entries)) return;
  {
    std::lock_guard lock(mutex_);
    // Only the palette realized last gives this client its colours, so animating another one
    // changes nothing here.
    if (palette != realized_) return;
    lookup_ = graphics::ColorLookup(entries);
    ++lookupVersion_;
  }
  ++animations_;
  changed_ = true;
  driver_.WakeToPresent();
}

ULONG ClientPels::BlankRgb() const {
  return graphics::kWindowColorRgb;
}

bool ClientPels::Lend(driver::PelsReader show) const {
  std::array<ULONG, 256> palette;
  ULONG paletteVersion;
  {
    std::lock_guard lock(mutex_);
    palette = lookup_;
    paletteVersion = lookupVersion_;
  }
  graphics::Surface& s = *surface_;
  // Tried, not waited for: a drawing pass may hold the surface, and the caller gets false instead
  // of stalling. The table passed on is a local copy, so show must not keep its address.
  std::unique_lock surface_lock(s.mutex, std::try_to_lock);
  if (!surface_lock.owns_lock()) return false;
  show({s.pels.data(), s.width, s.height, static_cast<std::size_t>(s.width), &palette,
        paletteVersion, s.generation});
  return true;
}

}  // namespace platform::window
