#include "presenter/gl/gl_picture.h"

namespace platform::presenter::gl {

std::unique_ptr<GlPicture> GlPicture::Make(EGLDisplay display, const NativeWindow& window,
                                           bool takeSoftware, Attempt* attempt) {
  auto surface = EglSurface::Create(display, window, takeSoftware, attempt);
  if (!surface) return nullptr;
  std::unique_ptr<GlPicture> picture(new GlPicture(std::move(surface)));
  std::string why;
  if (!picture->renderer_.Init(&why)) {
    attempt->outcome = Attempt::Outcome::kFailed;
    attempt->hardware = !attempt->software;
    attempt->detail = attempt->detail + ": " + why;
    picture.reset();
    EglSurface::LetGo(display);
    return nullptr;
  }
  return picture;
}

GlPicture::GlPicture(std::unique_ptr<EglSurface> surface) : surface_(std::move(surface)) {}

GlPicture::~GlPicture() {
  if (surface_->MakeCurrent()) renderer_.Release();
}

GlPicture::Drawn GlPicture::Draw(PixelSource& client, int width, int height) {
  if (!failure_.empty()) return Drawn::kFailed;
  if (!surface_->MakeCurrent()) {
    failure_ = "the GL context was lost (" + EglError() + ")";
    return Drawn::kFailed;
  }
  // A client with no pels (none yet, or none to be had at its size) shows blank, never an old
  // picture.
  const SIZEL size = client.Size();
  const bool pels = size.cx > 0 && size.cy > 0;
  if (pels) {
    // Indices only after a change; while a pass writes them, the ones from before it stand,
    // and so do the colours.
    bool uploaded = true;
    client.Lend([&](const Pels& pels) {
      if (pels.indicesVersion != generation_) {
        uploaded = renderer_.SetIndices(pels, &failure_);
        generation_ = pels.indicesVersion;
      }
      if (uploaded && renderer_.width() == width && renderer_.height() == height) {
        renderer_.SetLookup(*pels.palette);
      }
    });
    if (!uploaded) return Drawn::kFailed;
    if (renderer_.width() != width || renderer_.height() != height) return Drawn::kSkipped;
  }
  // The window is the client's size; should it be larger for a moment, the clear covers it and
  // the picture keeps to the bottom-left corner.
  if (!renderer_.Draw(width, height, client.BlankRgb(), pels, &failure_)) return Drawn::kFailed;
  return Drawn::kDrawn;
}

bool GlPicture::Swap() {
  return failure_.empty() && surface_->Swap(&failure_);
}

}  // namespace platform::presenter::gl
