// Device contexts on an index surface in memory, for tests and tools, and reading pels back.
#pragma once

#include <vector>

#include "graphics/device_context.h"
#include "platform/types.h"

namespace platform::harness {

// A device of width x height pels, every pel the window colour; listener may be null.
HDC CreateMemoryDevice(LONG width, LONG height, graphics::DeviceListener* listener = nullptr);
bool DestroyMemoryDevice(HDC device);

// The device's pels, top row first, once all drawing buffered for it has reached them.
std::vector<BYTE> ReadIndices(HDC device);
// The same as 0xRRGGBB colours, through the palette selected for the device.
std::vector<ULONG> ReadRgb(HDC device);

}  // namespace platform::harness
