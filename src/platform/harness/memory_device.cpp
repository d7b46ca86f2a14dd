/*
 * Builds device contexts over surfaces held in memory and reads their pels back as indices or
 * colours. Reading flushes the device first, so that buffered drawing is included, and the colour
 * read builds on the index read.
 */
#include "harness/memory_device.h"

#include "graphics/palette.h"
#include "graphics/presentation_space.h"
#include "platform/graphics.h"

namespace platform::harness {

HDC CreateMemoryDevice(LONG width, LONG height, graphics::DeviceListener* listener) {
  if (width < 0 || height < 0) return NULLHANDLE;
  auto surface = std::make_shared<graphics::Surface>();
  // Also refuses a side beyond 65535 and a lack of memory; a zero side passes and has no pels.
  if (!surface->Reset(width, height)) return NULLHANDLE;
  return graphics::CreateDeviceContext(std::move(surface), listener, CAPS_PALETTE_MANAGER);
}

bool DestroyMemoryDevice(HDC device) {
  graphics::FlushDevice(device);
  return graphics::DestroyDeviceContext(device);
}

std::vector<BYTE> ReadIndices(HDC device) {
  graphics::FlushDevice(device);
  auto surface = graphics::DeviceSurface(device);
  if (!surface) return {};
  // The returned copy is made before this lock is released.
  std::lock_guard lock(surface->mutex);
  return surface->pels;
}

std::vector<ULONG> ReadRgb(HDC device) {
  std::vector<BYTE> indices = ReadIndices(device);
  graphics::PaletteEntries palette;
  graphics::QueryPaletteEntries(graphics::DevicePalette(device), palette);
  const auto lookup = graphics::ColorLookup(palette);
  std::vector<ULONG> rgb(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) rgb[i] = lookup[indices[i]];
  return rgb;
}

}  // namespace platform::harness
