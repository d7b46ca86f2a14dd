#include "gif_writer.h"

#include <array>

#include "gif_lzw.h"

namespace snapshot {
namespace {

void PutShort(BYTE* at, LONG value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

}  // namespace

GifWriter::GifWriter(OutputFile& out, LONG width, LONG height)
    : out_(out), width_(width), height_(height) {
  // GIF89a; the logical screen: no global colour table, 8 bits of colour resolution.
  BYTE header[13] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x70, 0, 0};
  PutShort(header + 6, width);
  PutShort(header + 8, height);
  // The application extension that makes viewers loop: NETSCAPE2.0, count 0 (forever).
  static const BYTE kLoop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                               'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
  // A failure stays with the file, for the first frame to report.
  out_.Write(header, sizeof header);
  out_.Write(kLoop, sizeof kLoop);
}

bool GifWriter::Failed(std::string& error) const {
  error = out_.WriteError();
  return false;
}

bool GifWriter::FrameHeader(const Lookup& lookup, int delay) {
  // Graphic control: left in place, no transparency, the delay; then the image descriptor
  // covering the screen with a local table of 256 colours.
  std::array<BYTE, 8 + 10 + 3 * 256> header = {0x21, 0xF9, 4, 0x04, 0, 0, 0, 0, 0x2C};
  PutShort(&header[4], delay);
  PutShort(&header[13], width_);
  PutShort(&header[15], height_);
  header[17] = 0x87;
  for (std::size_t i = 0; i < 256; ++i) {
    header[18 + 3 * i] = static_cast<BYTE>(lookup[i] >> 16);
    header[19 + 3 * i] = static_cast<BYTE>(lookup[i] >> 8);
    header[20 + 3 * i] = static_cast<BYTE>(lookup[i]);
  }
  return out_.Write(header.data(), header.size());
}

bool GifWriter::FirstFrame(const Picture& picture, int delay,
                           const std::function<void(double)>& progress, std::string& error) {
  if (!FrameHeader(*picture.lookup, delay)) return Failed(error);
  dataOffset_ = out_.Written();
  const auto pels = static_cast<std::size_t>(picture.width) * picture.height;
  const bool keep = !out_.CanReadBack();
  // Reserved in full, as counted before the program started, rather than grown by doubling.
  if (keep) data_.reserve(CompressedBound(pels));
  const bool written = CompressIndices(
      picture.indices, pels,
      [&](const BYTE* bytes, std::size_t count) {
        if (keep) data_.insert(data_.end(), bytes, bytes + count);
        return out_.Write(bytes, count);
      },
      [&](std::size_t done) { progress(static_cast<double>(done) / static_cast<double>(pels)); });
  dataSize_ = out_.Written() - dataOffset_;
  return written || Failed(error);
}

bool GifWriter::NextFrame(const Lookup& lookup, int delay, std::string& error) {
  if (!FrameHeader(lookup, delay)) return Failed(error);
  const bool written = data_.empty() ? out_.WriteAgain(dataOffset_, dataSize_)
                                     : out_.Write(data_.data(), data_.size());
  return written || Failed(error);
}

bool GifWriter::End(std::string& error) {
  const BYTE trailer = 0x3B;
  return out_.Write(&trailer, 1) || Failed(error);
}

}  // namespace snapshot
