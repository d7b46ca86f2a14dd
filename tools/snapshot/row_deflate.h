// A picture's filtered rows as one zlib stream, compressed on the machine's cores: the rows go
// in pieces of about the same size, each compressed on its own with what a match can reach of
// the bytes before it as dictionary, every piece but the last ended by a sync flush (so that it
// ends on a byte boundary) and the last finishing the stream; the checksum is combined from the
// pieces'. Where the pieces start depends only on the picture's size, never on how many threads
// there are, so the stream's bytes are the same on any machine.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "picture.h"

namespace snapshot {

// Memory the compression of a width x height picture takes on threads threads, besides the
// picture.
std::uint64_t RowDeflateMemory(LONG width, LONG height, unsigned threads);

// Receives the stream's bytes in order, with the rows they complete so far; false stops the
// compression.
using StreamSink = std::function<bool(std::span<const BYTE> bytes, LONG rowsDone)>;

// Compresses picture's rows on up to threads threads, the bytes going to sink from the calling
// thread. False with a reason when zlib fails, or with error left empty when sink refused. May
// throw std::bad_alloc, before any byte goes to sink.
bool DeflateRows(const Picture& picture, unsigned threads, const StreamSink& sink,
                 std::string& error);

}  // namespace snapshot
