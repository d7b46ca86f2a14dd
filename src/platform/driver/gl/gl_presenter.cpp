/*
 * Puts a client's indexed pels on a window through GL, or gives back null so that the caller
 * presents through shared memory instead. Choose builds the EGL surface first and the renderer on
 * it second. Each picture then goes through Draw and Swap, which Present joins for callers that
 * need nothing in between. Both share failure_: once it holds a reason, neither touches GL again,
 * and SayFailed reports that reason.
 */
#include "driver/gl/gl_presenter.h"

#include "driver/gl/presenter_choice.h"

namespace platform::driver::gl {

std::unique_ptr<GlPresenter> GlPresenter::Choose(const NativeWindow& window) {
  const PresenterChoice choice = PresenterChoiceFromEnvironment();
  if (choice == PresenterChoice::kShm) {
    SayDebug("presenter: shm (HUEWHIRL_PRESENTER=shm)");
    return nullptr;
  }
  const bool forced = choice == PresenterChoice::kGl;
  EglSurface::Refusal refusal = EglSurface::Refusal::kNone;
  std::string detail;
  // detail has two uses: the reason when no surface comes back, and the GL renderer's name on
  // success or when a software one is refused.
  auto surface = EglSurface::Create(window, forced, &refusal, &detail);
  if (refusal == EglSurface::Refusal::kSoftware) {
    SayDebug("presenter: shm (auto: GL renders in software here: %s)", detail.c_str());
    return nullptr;
  }
  if (!surface) {
    // Asked for, GL that does not work is a fault to hear of; left to choose, a machine without
    // a usable GL simply presents through shared memory, as it always did.
    if (forced) {
      SayProblem("cannot present with GL: %s; presenting through shared memory", detail.c_str());
    }
    SayDebug("presenter: shm (%s: no usable GL: %s)", forced ? "HUEWHIRL_PRESENTER=gl" : "auto",
             detail.c_str());
    return nullptr;
  }
  std::unique_ptr<GlPresenter> presenter(new GlPresenter(std::move(surface)));
  std::string why;
  if (!presenter->renderer_.Init(&why)) {
    SayProblem("cannot present with GL (%s): %s; presenting through shared memory",
               detail.c_str(), why.c_str());
    SayDebug("presenter: shm (GL failed: %s)", why.c_str());
    return nullptr;
  }
  SayDebug("presenter: gl (%s: the GL renderer is %s%s)", forced ? "HUEWHIRL_PRESENTER=gl" : "auto",
           detail.c_str(), IsSoftwareRenderer(detail) ? ", a software rasterizer" : "");
  return presenter;
}

GlPresenter::GlPresenter(std::unique_ptr<EglSurface> surface) : surface_(std::move(surface)) {}

GlPresenter::~GlPresenter() {
  // GL objects are deleted in the current context, so the renderer lets go of them while surface_
  // still lives; without a current context the release is skipped.
  if (surface_->MakeCurrent()) renderer_.Release();
}

GlPresenter::Drawn GlPresenter::Draw(PixelSource& client, int width, int height) {
  if (!failure_.empty()) return Drawn::kFailed;
  if (!surface_->MakeCurrent()) {
    failure_ = "the GL context was lost (" + EglError() + ")";
    return Drawn::kFailed;
  }
  // Indices only after a change; while a pass writes them, the ones from before it stand.
  bool uploaded = true;
  // The callback may not run at all, which leaves uploaded true: unchanged indices are no failure.
  client.ReadIndices(&generation_, [&](const IndexView& indices) {
    uploaded = renderer_.SetIndices(indices, &failure_);
  });
  if (!uploaded) return Drawn::kFailed;
  // With indices of 640 x 480 in the texture and 800 x 600 asked for, nothing is drawn.
  if (renderer_.width() != width || renderer_.height() != height) return Drawn::kSkipped;
  // Sent whether or not the indices changed, so a change of colours alone needs no new upload.
  renderer_.SetLookup(client.Lookup());
  int surfaceWidth = 0, surfaceHeight = 0;
  surface_->Size(&surfaceWidth, &surfaceHeight);
  if (surfaceWidth <= 0 || surfaceHeight <= 0) return Drawn::kSkipped;
  if (!renderer_.Draw(surfaceWidth, surfaceHeight, client.BlankRgb(), &failure_)) {
    return Drawn::kFailed;
  }
  return Drawn::kDrawn;
}

bool GlPresenter::Swap() {
  return failure_.empty() && surface_->Swap(&failure_);
}

bool GlPresenter::Present(PixelSource& client, int width, int height) {
  switch (Draw(client, width, height)) {
    case Drawn::kDrawn:
      return Swap();
    case Drawn::kSkipped:
      // Nothing new is shown, but GL still works, so the caller must not fall back.
      return true;
    case Drawn::kFailed:
      return false;
  }
  return false;
}

void GlPresenter::SayFailed() const {
  SayProblem("GL presenting failed: %s; presenting through shared memory from now on",
             failure_.c_str());
  SayDebug("presenter: shm (GL failed: %s)", failure_.c_str());
}

}  // namespace platform::driver::gl
