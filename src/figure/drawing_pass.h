// One drawing pass: the whole figure on clientPs for the stored client size, under drawMutex.
#pragma once

#include "platform/types.h"

// Thread body; the parameter is ignored. Returns after one pass.
void DrawFigureThread(ULONG parameter);
