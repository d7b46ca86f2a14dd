/*
 * Holds palettes behind handles and turns their entries into the colours that indices show.
 * Creation copies the caller's table in; animation overwrites a range in place under the palette's
 * lock, then sends out a notification. Readers get a copy, so they hold no lock while using it.
 */
#include "graphics/palette.h"

#include <algorithm>

#include "common/handle_table.h"
#include "graphics/device_context.h"
#include "graphics/surface.h"

namespace platform::graphics {
namespace {

struct PaletteFields {
  PaletteEntries table;
};

using Palette = Handled<PaletteFields, NoSlotExtras>;

HandleTable<PaletteFields, 64>& palettes() {
  // Never deleted, so handles still resolve while other statics are being destroyed at exit.
  static auto& table = *new HandleTable<PaletteFields, 64>;
  return table;
}

}  // namespace

bool QueryPaletteEntries(HPAL palette, PaletteEntries& out) {
  std::unique_lock<std::mutex> lock;
  Palette* object = palettes().Lock(palette, lock);
  if (object == nullptr) return false;
  out = object->table;
  return true;
}

bool PaletteExists(HPAL palette) {
  std::unique_lock<std::mutex> lock;
  return palettes().Lock(palette, lock) != nullptr;
}

std::array<ULONG, 256> ColorLookup(const PaletteEntries& palette) {
  std::array<ULONG, 256> lookup;
  // Indices without an entry keep the window colour: with 16 entries, 16 to 255 do.
  lookup.fill(kWindowColorRgb);
  for (ULONG i = 0; i < palette.count; ++i) lookup[i] = palette.entries[i] & 0xFFFFFF;
  return lookup;
}

}  // namespace platform::graphics

using namespace platform::graphics;

HPAL GpiCreatePalette(HAB /*anchor*/, ULONG /*options*/, ULONG format, ULONG count, ULONG* table) {
  if (format != LCOLF_CONSECRGB || count == 0 || count > PALETTE_MAX_ENTRIES || table == nullptr) {
    return NULLHANDLE;
  }
  PaletteFields fields;
  fields.table.count = count;
  std::copy_n(table, count, fields.table.entries.begin());
  return palettes().Create(fields);
}

BOOL GpiAnimatePalette(HPAL palette, ULONG format, ULONG start, ULONG count, ULONG* table) {
  if (format != LCOLF_CONSECRGB || table == nullptr) return FALSE;
  {
    std::unique_lock<std::mutex> lock;
    Palette* object = palettes().Lock(palette, lock);
    if (object == nullptr) return FALSE;
    // Testing start first keeps the subtraction from wrapping, where start + count could. With 16
    // entries, start 10 takes a count of 6 but not 7.
    if (start > object->table.count || count > object->table.count - start) return FALSE;
    std::copy_n(table, count, object->table.entries.begin() + start);
  }
  // Sent after the lock's scope ends, so a receiver can query this palette without deadlocking.
  NotifyPaletteAnimated(palette);
  return TRUE;
}

BOOL GpiDeletePalette(HPAL palette) {
  return palettes().Destroy(palette) ? TRUE : FALSE;
}
