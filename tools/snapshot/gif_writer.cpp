#include "gif_writer.h"

#include <gif_lib.h>

namespace snapshot {
namespace {

int WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<OutputFile*>(gif->UserData);
  return out->Write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

}  // namespace

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  if (colors_ != nullptr) GifFreeMapObject(colors_);
}

bool GifWriter::Failed(const char* what, std::string& error) {
  if (out_ != nullptr && out_->WriteFailed()) {
    error = out_->WriteError();
    return false;
  }
  const int code = gif_ != nullptr ? gif_->Error : E_GIF_ERR_NOT_ENOUGH_MEM;
  const char* reason = GifErrorString(code);
  error = std::string("cannot encode the GIF (") + what + "): " + (reason ? reason : "failed");
  return false;
}

bool GifWriter::Begin(OutputFile& out, LONG width, LONG height, std::string& error) {
  int code = 0;
  out_ = &out;
  gif_ = EGifOpen(&out, WriteBytes, &code);
  colors_ = GifMakeMapObject(256, nullptr);
  if (gif_ == nullptr || colors_ == nullptr) return Failed("start", error);
  EGifSetGifVersion(gif_, true);
  if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
    return Failed("screen", error);
  }
  // The application extension that makes viewers loop: count 0, forever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Failed("loop extension", error);
  }
  return true;
}

bool GifWriter::AddFrame(const Picture& picture, int delay, std::string& error) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
      GIF_ERROR) {
    return Failed("frame timing", error);
  }
  const Lookup& lookup = *picture.lookup;
  for (int i = 0; i < 256; ++i) {
    colors_->Colors[i] =
        GifColorType{static_cast<GifByteType>(lookup[i] >> 16),
                     static_cast<GifByteType>(lookup[i] >> 8), static_cast<GifByteType>(lookup[i])};
  }
  if (EGifPutImageDesc(gif_, 0, 0, picture.width, picture.height, false, colors_) == GIF_ERROR) {
    return Failed("frame", error);
  }
  for (LONG y = 0; y < picture.height; ++y) {
    if (EGifPutLine(gif_, picture.indices + static_cast<std::size_t>(y) * picture.width,
                    picture.width) == GIF_ERROR) {
      return Failed("pels", error);
    }
  }
  return true;
}

bool GifWriter::End(std::string& error) {
  int code = 0;
  const int result = EGifCloseFile(gif_, &code);
  gif_ = nullptr;  // freed whatever the result
  if (result == GIF_ERROR && out_->WriteFailed()) {
    error = out_->WriteError();
    return false;
  }
  if (result == GIF_ERROR) {
    const char* reason = GifErrorString(code);
    error = std::string("cannot finish the GIF: ") + (reason ? reason : "failed");
    return false;
  }
  return true;
}

}  // namespace snapshot
