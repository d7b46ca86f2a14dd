#include "presenter/gl/gl_picture.h"

#include "presenter/gl/presenter_choice.h"

namespace platform::presenter::gl {

namespace {

// Says why shared memory presents, for a refusal of EGL; a fault on stderr only where GL was
// asked for: left to choose, a machine without a usable GL presents as it always did.
void SayRefused(EglSurface::Refusal refusal, bool forced, const std::string& detail) {
  if (refusal == EglSurface::Refusal::kSoftware) {
    SayDebug("presenter: shm (auto: GL renders in software here: %s)", detail.c_str());
    return;
  }
  if (forced) {
    SayProblem("cannot present with GL: %s; presenting through shared memory", detail.c_str());
  }
  SayDebug("presenter: shm (%s: no usable GL: %s)", forced ? "HUEWHIRL_PRESENTER=gl" : "auto",
           detail.c_str());
}

}  // namespace

bool GlPicture::Worth(NativeWindow::Kind kind, void* display) {
  const PresenterChoice choice = PresenterChoiceFromEnvironment();
  if (choice == PresenterChoice::kShm) {
    SayDebug("presenter: shm (HUEWHIRL_PRESENTER=shm)");
    return false;
  }
  const bool forced = choice == PresenterChoice::kGl;
  std::string detail;
  const EglSurface::Refusal refusal = EglSurface::Screen(kind, display, forced, &detail);
  if (refusal == EglSurface::Refusal::kNone) return true;
  SayRefused(refusal, forced, detail);
  return false;
}

std::unique_ptr<GlPicture> GlPicture::Choose(const NativeWindow& window) {
  const PresenterChoice choice = PresenterChoiceFromEnvironment();
  if (choice == PresenterChoice::kShm) {
    SayDebug("presenter: shm (HUEWHIRL_PRESENTER=shm)");
    return nullptr;
  }
  const bool forced = choice == PresenterChoice::kGl;
  EglSurface::Refusal refusal = EglSurface::Refusal::kNone;
  std::string detail;
  auto surface = EglSurface::Create(window, forced, &refusal, &detail);
  if (!surface) {
    SayRefused(refusal, forced, detail);
    return nullptr;
  }
  std::unique_ptr<GlPicture> picture(new GlPicture(std::move(surface)));
  std::string why;
  if (!picture->renderer_.Init(&why)) {
    SayProblem("cannot present with GL (%s): %s; presenting through shared memory", detail.c_str(),
               why.c_str());
    SayDebug("presenter: shm (GL failed: %s)", why.c_str());
    return nullptr;
  }
  SayDebug("presenter: gl (%s: the GL renderer is %s%s)", forced ? "HUEWHIRL_PRESENTER=gl" : "auto",
           detail.c_str(), IsSoftwareRenderer(detail) ? ", a software rasterizer" : "");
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
    // Indices only after a change; while a pass writes them, the ones from before it stand.
    bool uploaded = true;
    client.ReadIndices(&generation_, [&](const IndexView& indices) {
      uploaded = renderer_.SetIndices(indices, &failure_);
    });
    if (!uploaded) return Drawn::kFailed;
    if (renderer_.width() != width || renderer_.height() != height) return Drawn::kSkipped;
    renderer_.SetLookup(client.Lookup());
  }
  // The window is the client's size; should it be larger for a moment, the clear covers it and
  // the picture keeps to the bottom-left corner.
  if (!renderer_.Draw(width, height, client.BlankRgb(), pels, &failure_)) return Drawn::kFailed;
  return Drawn::kDrawn;
}

bool GlPicture::Swap() {
  return failure_.empty() && surface_->Swap(&failure_);
}

void GlPicture::SayFailed() const {
  SayProblem("GL presenting failed: %s; presenting through shared memory from now on",
             failure_.c_str());
  SayDebug("presenter: shm (GL failed: %s)", failure_.c_str());
}

}  // namespace platform::presenter::gl
