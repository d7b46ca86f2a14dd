// The figure painted pel by pel straight from its arithmetic: what the whole-program and snapshot
// tests compare the program's screen and pictures with. It shares no code with the program's
// drawing pass or with the platform's rasterizer.
#pragma once

#include <vector>

#include "platform/types.h"

namespace testing_support {

// The indices a W x H client shows after one drawing pass over an erased client, top row first.
std::vector<BYTE> FigureIndices(LONG width, LONG height);

}  // namespace testing_support
