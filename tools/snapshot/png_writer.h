// One picture as an 8-bit RGB PNG, through libpng.
#pragma once

#include <string>

#include "output_file.h"
#include "picture.h"
#include "progress.h"

namespace snapshot {

// Streams the rows through the lookup, each counted in progress; row holds 3 x width bytes of
// scratch space. Returns false with a reason on failure.
bool WritePng(OutputFile& out, const Picture& picture, BYTE* row, Progress& progress,
              std::string& error);

}  // namespace snapshot
