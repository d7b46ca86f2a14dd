// Device contexts: where a presentation space's pels go and who shows them.
#pragma once

#include <memory>

#include "graphics/surface.h"
#include "platform/types.h"

namespace platform::graphics {

// Whoever shows a device context's pels: told when drawing reached its surface and when a palette
// selected for it changed.
class DeviceListener {
 public:
  virtual void Drawn() = 0;
  virtual void PaletteAnimated(HPAL palette) = 0;

 protected:
  ~DeviceListener() = default;
};

// caps is the additional-graphics capability word that DevQueryCaps reports.
HDC CreateDeviceContext(std::shared_ptr<Surface> surface, DeviceListener* listener, LONG caps);
bool DestroyDeviceContext(HDC device);

std::shared_ptr<Surface> DeviceSurface(HDC device);
// The palette last selected into a presentation space on the device, or NULLHANDLE.
HPAL DevicePalette(HDC device);
void SetDevicePalette(HDC device, HPAL palette);

void NotifyDrawn(HDC device);
// Tells every device whose selected palette is palette.
void NotifyPaletteAnimated(HPAL palette);

}  // namespace platform::graphics
