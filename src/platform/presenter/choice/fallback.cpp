/*
 * Forwards each call to the active presenter, then lets Check() see whether the first one has
 * failed and swap in the fall-back. The last placement and hidden state are kept here because the
 * newcomer must be given both before it presents.
 */
#include "presenter/choice/fallback.h"

namespace platform::presenter {
namespace {

class FallingBack final : public Presenter {
 public:
  FallingBack(std::unique_ptr<Presenter> first, PresenterMaker makeFallback)
      : first_(std::move(first)), makeFallback_(std::move(makeFallback)) {}

  void Fit(const Placement& placement) override {
    // Stored before the call: if the first presenter fails in it, Check() already fits the
    // fall-back with this placement.
    placement_ = placement;
    Active().Fit(placement);
    Check();
  }
  void Present() override {
    Active().Present();
    Check();
  }
  bool ContentsLost() override {
    const bool covered = Active().ContentsLost();
    // After a swap the old answer belongs to a presenter that is gone, so the new one is asked.
    return Check() ? Active().ContentsLost() : covered;
  }
  void SetHidden(bool hidden) override {
    hidden_ = hidden;
    Active().SetHidden(hidden);
    Check();
  }
  bool Paused() const override { return Active().Paused(); }
  bool Failed() const override { return Active().Failed(); }

 private:
  Presenter& Active() const { return fallback_ ? *fallback_ : *first_; }
  // True when the fall-back took over just now.
  bool Check() {
    if (fallback_ || tried_ || !first_->Failed()) return false;
    tried_ = true;
    fallback_ = makeFallback_();
    // first_ is kept in this case, as Active() must have something to refer to.
    if (!fallback_) return false;  // none can be had: Failed() stays true
    first_.reset();
    fallback_->Fit(placement_);
    fallback_->SetHidden(hidden_);
    fallback_->Present();
    return true;
  }

  std::unique_ptr<Presenter> first_;
  PresenterMaker makeFallback_;
  std::unique_ptr<Presenter> fallback_;
  Placement placement_;
  bool hidden_ = false;
  bool tried_ = false;  // the fall-back is made once, or never
};

}  // namespace

std::unique_ptr<Presenter> WithFallback(std::unique_ptr<Presenter> first,
                                        PresenterMaker makeFallback) {
  return std::make_unique<FallingBack>(std::move(first), std::move(makeFallback));
}

}  // namespace platform::presenter
