// The figure as the drawing pass draws it for a client size, on a memory device in this process:
// what a test compares the program's screen and pictures with.
#pragma once

#include <vector>

#include "platform/types.h"

namespace testing_support {

// Indices, top row first.
std::vector<BYTE> FigureIndices(LONG width, LONG height);

}  // namespace testing_support
