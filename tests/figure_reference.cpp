/*
 * Sets the globals the drawing pass reads, runs DrawFigureThread directly on the caller's thread,
 * and copies the device's indices out before the presentation space and then the device are
 * destroyed.
 */
#include "figure_reference.h"

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "host/memory_device.h"
#include "palette/color_ring.h"
#include "platform/graphics.h"
#include "platform/kernel.h"

namespace testing_support {

std::vector<BYTE> FigureIndices(LONG width, LONG height) {
  colorCount = BuildColorRing(colorTable);
  HDC device = platform::host::CreateMemoryDevice(width, height);
  SIZEL page{0, 0};
  clientPs = GpiCreatePS(0, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  // The mutex is made on the first call and kept, so later calls reuse it.
  if (drawMutex == NULLHANDLE) DosCreateMutexSem(nullptr, &drawMutex, DC_SEM_SHARED, FALSE);
  clientSize.store(CLIENTSIZE{static_cast<USHORT>(width), static_cast<USHORT>(height)});
  DrawFigureThread(0);
  auto indices = platform::host::ReadIndices(device);
  GpiDestroyPS(clientPs);
  platform::host::DestroyMemoryDevice(device);
  return indices;
}

}  // namespace testing_support
