// One picture as an indexed PNG: the colours shown in its palette, one byte a pel, compressed
// on the machine's cores (see row_deflate.h).
#pragma once

#include <cstdint>
#include <string>

#include "output_file.h"
#include "picture.h"
#include "progress.h"

namespace snapshot {

// Memory the writing of a width x height picture takes besides the picture.
std::uint64_t PngMemory(LONG width, LONG height);

// Writes the picture, each row counted in progress as its compressed bytes go out. Returns false
// with a reason on failure. May throw std::bad_alloc before anything is written.
bool WritePng(OutputFile& out, const Picture& picture, Progress& progress, std::string& error);

}  // namespace snapshot
