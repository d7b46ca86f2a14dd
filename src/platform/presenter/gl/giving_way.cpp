/*
 * Forwards presenting to a GL presenter until that one fails, then for good to a replacement.
 * Check runs after each forwarded call that is not const and makes the switch; the last placement
 * and hidden state are kept so that they can be replayed on the newcomer.
 */
#include "presenter/gl/giving_way.h"

namespace platform::presenter::gl {
namespace {

class Giving final : public Presenter {
 public:
  Giving(std::unique_ptr<Presenter> gl, GiveWay giveWay)
      : gl_(std::move(gl)), giveWay_(std::move(giveWay)) {}

  void Fit(const Placement& placement) override {
    // Stored before forwarding, so a failure during this very Fit hands over the new placement.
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
    // After a switch the old presenter's answer no longer holds, so the new one is asked.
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
  Presenter& Active() const { return taker_ ? *taker_ : *gl_; }
  // True when the GL presenter gave way just now.
  bool Check() {
    // Testing taker_ first matters: once it is set, gl_ is null.
    if (taker_ || !gl_->Failed()) return false;
    taker_ = giveWay_();
    if (!taker_) return false;  // nothing can take over: Failed() stays true
    gl_.reset();
    taker_->Fit(placement_);
    taker_->SetHidden(hidden_);
    taker_->Present();
    return true;
  }

  std::unique_ptr<Presenter> gl_;
  GiveWay giveWay_;
  std::unique_ptr<Presenter> taker_;
  Placement placement_;
  bool hidden_ = false;
};

}  // namespace

std::unique_ptr<Presenter> GivingWay(std::unique_ptr<Presenter> gl, GiveWay giveWay) {
  return std::make_unique<Giving>(std::move(gl), std::move(giveWay));
}

}  // namespace platform::presenter::gl
