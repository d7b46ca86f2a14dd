// Wave patterns of filled boxes over the squares, each with a mirrored twin.
#pragma once

#include "platform/types.h"

// A vertical ribbon whose left edge swings with a cosine and right edge with a sine.
void DrawRibbon(HPS ps, LONG W, LONG H);
// A horizontal band riding a cosine.
void DrawBand(HPS ps, LONG W, LONG H);
