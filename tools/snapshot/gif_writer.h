// An animated GIF of frames that share their indices: one screen-sized frame per colour state,
// each with its own colour table, looping forever. The indices are compressed once, for the
// first frame; every later frame repeats those bytes, read back from the file where it can be
// read (else kept in memory).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output_file.h"
#include "picture.h"

namespace snapshot {

class GifWriter {
 public:
  // Writes the header and the looping extension.
  GifWriter(OutputFile& out, LONG width, LONG height);

  // delay in hundredths of a second. Each returns false with a reason on failure; the file is
  // then unusable. May throw std::bad_alloc.
  // progress: told the share of the indices compressed, 0 to 1.
  bool FirstFrame(const Picture& picture, int delay, const std::function<void(double)>& progress,
                  std::string& error);
  bool NextFrame(const Lookup& lookup, int delay, std::string& error);
  bool End(std::string& error);

 private:
  bool FrameHeader(const Lookup& lookup, int delay);
  bool Failed(std::string& error) const;

  OutputFile& out_;
  LONG width_;
  LONG height_;
  std::uint64_t dataOffset_ = 0;  // where the first frame's image data starts in the file
  std::uint64_t dataSize_ = 0;
  std::vector<BYTE> data_;  // the same bytes, for a file that cannot be read back
};

}  // namespace snapshot
