/*
 * Keeps device contexts in one process-wide handle table, each tying a surface to its listener,
 * capability word and selected palette. Calls look the handle up under a lock, and a handle that
 * is not found gives a null, NULLHANDLE or FALSE result, or does nothing.
 */
#include "graphics/device_context.h"

#include <vector>

#include "common/handle_table.h"
#include "platform/graphics.h"

namespace platform::graphics {
namespace {

struct DeviceFields {
  std::shared_ptr<Surface> surface;
  // Not owned: it must stay valid until the device context is destroyed.
  DeviceListener* listener = nullptr;
  LONG caps = 0;
  HPAL palette = NULLHANDLE;
};

using DeviceContext = Handled<DeviceFields, NoSlotExtras>;

HandleTable<DeviceFields, 64>& devices() {
  // Never deleted, so handles still work while other statics are destroyed at exit.
  static auto& table = *new HandleTable<DeviceFields, 64>;
  return table;
}

}  // namespace

HDC CreateDeviceContext(std::shared_ptr<Surface> surface, DeviceListener* listener, LONG caps) {
  DeviceFields fields;
  fields.surface = std::move(surface);
  fields.listener = listener;
  fields.caps = caps;
  return devices().Create(std::move(fields));
}

bool DestroyDeviceContext(HDC device) {
  return devices().Destroy(device);
}

// The caller gets a share of its own, so the surface outlives a DestroyDeviceContext made
// meanwhile.
std::shared_ptr<Surface> DeviceSurface(HDC device) {
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  return dc != nullptr ? dc->surface : nullptr;
}

HPAL DevicePalette(HDC device) {
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  return dc != nullptr ? dc->palette : NULLHANDLE;
}

void SetDevicePalette(HDC device, HPAL palette) {
  std::unique_lock<std::mutex> lock;
  if (DeviceContext* dc = devices().Lock(device, lock)) dc->palette = palette;
}

void NotifyDrawn(HDC device) {
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  // Called with the lock held, so Drawn must not use this device's handle again.
  if (dc != nullptr && dc->listener != nullptr) dc->listener->Drawn();
}

void NotifyPaletteAnimated(HPAL palette) {
  devices().ForEach([&](DeviceContext& dc) {
    if (dc.palette == palette && dc.listener != nullptr) dc.listener->PaletteAnimated(palette);
  });
}

}  // namespace platform::graphics

BOOL DevQueryCaps(HDC device, LONG start, LONG count, LONG* values) {
  using namespace platform::graphics;
  if (values == nullptr || count < 0) return FALSE;
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  if (dc == nullptr) return FALSE;
  for (LONG i = 0; i < count; ++i) {
    // Starting one below CAPS_ADDITIONAL_GRAPHICS with count 3 gives 0, caps, 0.
    values[i] = start + i == CAPS_ADDITIONAL_GRAPHICS ? dc->caps : 0;
  }
  return TRUE;
}
