// GIF's LZW compression of 8-bit indices into the image data that follows an image descriptor:
// the minimum code size, the codes in sub-blocks of up to 255 bytes and the empty block that
// ends them. Frames with the same indices share these bytes whatever their colour tables.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/types.h"

namespace snapshot {

// Takes each piece of the output in order; false stops the compression.
using ByteSink = std::function<bool(const BYTE* bytes, std::size_t count)>;
// Told now and then how many indices are compressed.
using IndexProgress = std::function<void(std::size_t done)>;

// The most bytes CompressIndices gives for count indices, whatever they are.
std::size_t CompressedBound(std::size_t count);

// False when sink refused a piece. May throw std::bad_alloc (its table takes 2 MiB).
bool CompressIndices(const BYTE* indices, std::size_t count, const ByteSink& sink,
                     const IndexProgress& progress = {});

}  // namespace snapshot
