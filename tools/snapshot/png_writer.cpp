#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace snapshot {
namespace {

struct ErrorState {
  OutputFile* out;
  char message[160] = "";
};

void OnWrite(png_structp png, png_bytep bytes, png_size_t count) {
  auto* state = static_cast<ErrorState*>(png_get_io_ptr(png));
  // The file keeps the reason.
  if (!state->out->Write(bytes, count)) png_longjmp(png, 1);
}

// The file is flushed once, when it is committed.
void OnFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings would be a second line on stderr; nothing in them concerns a plain RGB picture.
void OnWarning(png_structp, png_const_charp) {}

// Holds nothing with a destructor, since libpng reports errors by longjmp.
bool Encode(const Picture& picture, BYTE* row, Progress& progress, ErrorState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    if (info == nullptr) std::snprintf(state.message, sizeof state.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, OnWrite, OnFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto& lookup = *picture.lookup;
  for (LONG y = 0; y < picture.height; ++y) {
    const BYTE* in = picture.indices + static_cast<std::size_t>(y) * picture.width;
    for (LONG x = 0; x < picture.width; ++x) {
      const ULONG rgb = lookup[in[x]];
      row[3 * x] = static_cast<BYTE>(rgb >> 16);
      row[3 * x + 1] = static_cast<BYTE>(rgb >> 8);
      row[3 * x + 2] = static_cast<BYTE>(rgb);
    }
    png_write_row(png, row);
    progress.Update(static_cast<std::uint64_t>(y) + 1);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(OutputFile& out, const Picture& picture, BYTE* row, Progress& progress,
              std::string& error) {
  ErrorState state{&out};
  if (Encode(picture, row, progress, state)) return true;
  error =
      out.WriteFailed() ? out.WriteError() : std::string("cannot encode the PNG: ") + state.message;
  return false;
}

}  // namespace snapshot
