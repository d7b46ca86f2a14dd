// Nested square outlines about a common centre, one pel apart, each in the next ring colour.
#pragma once

#include "platform/types.h"

// Square i has colour i mod colorCount: the set seems to draw in toward its centre.
void DrawSquaresForward(HPS ps, LONG x, LONG y, LONG n);
// Square i has colour (colorCount - i mod colorCount) mod colorCount: it seems to pour out.
void DrawSquaresReverse(HPS ps, LONG x, LONG y, LONG n);
