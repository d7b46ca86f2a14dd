/*
 * Ties a device handle to a surface, a listener, a capability word and a selected palette, kept in
 * one process-wide table. The functions that take a device look it up with Lock and treat a null
 * result as no such device. Drawing and palette changes reach whoever shows the pels through the
 * listener.
 */
#include "graphics/device_context.h"

#include <vector>

#include "common/handle_table.h"
#include "platform/graphics.h"

namespace platform::graphics {
namespace {

struct DeviceContext {
  std::mutex mutex;  // lock order: common/handle_table.h
  LHANDLE handle = 0;
  std::shared_ptr<Surface> surface;
  DeviceListener* listener = nullptr;
  LONG caps = 0;
  HPAL palette = NULLHANDLE;
};

HandleTable<DeviceContext, 64>& devices() {
  // Never deleted, so that devices can still be looked up while static objects are destroyed at
  // exit.
  static auto& table = *new HandleTable<DeviceContext, 64>;
  return table;
}

}  // namespace

HDC CreateDeviceContext(std::shared_ptr<Surface> surface, DeviceListener* listener, LONG caps) {
  DeviceContext* dc = nullptr;
  auto lock = devices().Create(dc);
  if (!lock) return NULLHANDLE;
  dc->surface = std::move(surface);
  dc->listener = listener;
  dc->caps = caps;
  // DestroyDeviceContext leaves the palette as it was, so a new device must clear it here.
  dc->palette = NULLHANDLE;
  return dc->handle;
}

bool DestroyDeviceContext(HDC device) {
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  if (dc == nullptr) return false;
  dc->handle = 0;
  dc->surface.reset();
  dc->listener = nullptr;
  return true;
}

std::shared_ptr<Surface> DeviceSurface(HDC device) {
  std::unique_lock<std::mutex> lock;
  DeviceContext* dc = devices().Lock(device, lock);
  // The caller gets a share of its own, so the surface outlives a DestroyDeviceContext that comes
  // meanwhile.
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
  // The lock is still held during the call, so a listener must not look this device up again from
  // Drawn.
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
    // Starting one below CAPS_ADDITIONAL_GRAPHICS with a count of 3 gives 0, caps, 0.
    values[i] = start + i == CAPS_ADDITIONAL_GRAPHICS ? dc->caps : 0;
  }
  return TRUE;
}
