#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "common/processors.h"
#include "row_deflate.h"

namespace snapshot {
namespace {

void PutLong(BYTE* at, std::uint32_t value) {
  at[0] = static_cast<BYTE>(value >> 24);
  at[1] = static_cast<BYTE>(value >> 16);
  at[2] = static_cast<BYTE>(value >> 8);
  at[3] = static_cast<BYTE>(value);
}

// A chunk: its length, type and data, and the CRC of type and data. data may come in two
// parts. A failed write stays with the file.
void WriteChunk(OutputFile& out, const char (&type)[5], std::span<const BYTE> data,
                std::span<const BYTE> more = {}) {
  BYTE head[8];
  PutLong(head, static_cast<std::uint32_t>(data.size() + more.size()));
  std::copy(type, type + 4, head + 4);
  uLong crc = crc32_z(crc32_z(0, nullptr, 0), head + 4, 4);
  // With no bytes, a null pointer would ask zlib for the initial value instead.
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
  if (!more.empty()) crc = crc32_z(crc, more.data(), more.size());
  BYTE tail[4];
  PutLong(tail, static_cast<std::uint32_t>(crc));
  out.Write(head, sizeof head);
  out.Write(data.data(), data.size());
  out.Write(more.data(), more.size());
  out.Write(tail, sizeof tail);
}

// The signature and the chunks before the image data.
void WriteHead(OutputFile& out, const Picture& picture) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.Write(kSignature, sizeof kSignature);
  // 8 bits a pel, colour type 3 (palette), deflate, adaptive filtering per row, no interlace.
  BYTE header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 3, 0, 0, 0};
  PutLong(header, static_cast<std::uint32_t>(picture.width));
  PutLong(header + 4, static_cast<std::uint32_t>(picture.height));
  WriteChunk(out, "IHDR", header);
  // Every index's colour, the ring's turned as shown and the window's: no pass over the pels
  // to find which are used.
  std::array<BYTE, 3 * 256> palette;
  for (std::size_t i = 0; i < 256; ++i) {
    const ULONG rgb = (*picture.lookup)[i];
    palette[3 * i] = static_cast<BYTE>(rgb >> 16);
    palette[3 * i + 1] = static_cast<BYTE>(rgb >> 8);
    palette[3 * i + 2] = static_cast<BYTE>(rgb);
  }
  WriteChunk(out, "PLTE", palette);
}

}  // namespace

std::uint64_t PngMemory(LONG width, LONG height) {
  return RowDeflateMemory(width, height, platform::UsableProcessors());
}

bool WritePng(OutputFile& out, const Picture& picture, Progress& progress, std::string& error) {
  // Nothing is written before the compression has its memory: the stream's first bytes, its
  // header, come once it has. They go with the first piece, so that no chunk holds two bytes.
  std::array<BYTE, 2> held{};
  std::size_t heldCount = 0;
  const bool done = DeflateRows(
      picture, platform::UsableProcessors(),
      [&](std::span<const BYTE> bytes, LONG rowsDone) {
        if (rowsDone == 0) {
          WriteHead(out, picture);
          heldCount = std::min(bytes.size(), held.size());
          std::copy_n(bytes.begin(), heldCount, held.begin());
          return !out.WriteFailed();
        }
        WriteChunk(out, "IDAT", {held.data(), heldCount}, bytes);
        heldCount = 0;
        progress.Update(static_cast<std::uint64_t>(rowsDone));
        return !out.WriteFailed();
      },
      error);
  if (done) WriteChunk(out, "IEND", {});
  if (out.WriteFailed()) {
    error = out.WriteError();
    return false;
  }
  if (!done) {
    error = "cannot encode the PNG: " + error;
    return false;
  }
  return true;
}

}  // namespace snapshot
