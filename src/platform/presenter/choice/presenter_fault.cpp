/*
 * Reads the list of wished-for faults and supplies the wrapper that carries out those set for a
 * picture. The wrapper passes calls through to the presenter it owns and counts Present() calls to
 * know when to fail.
 */
#include "presenter/choice/presenter_fault.h"

#include <cstdlib>

#include "common/message_line.h"

namespace platform::presenter {
namespace {

class FailingPresenter final : public Presenter {
 public:
  FailingPresenter(std::unique_ptr<Presenter> inner, int atPicture)
      : inner_(std::move(inner)), atPicture_(atPicture) {
    // The inner presenter's own failures are passed on as this one's, so that whoever listens to
    // the wrapper hears them too.
    inner_->HearFailure([this](const std::string& why) { Fail(why); });
  }
  void Fit(const Placement& placement) override { inner_->Fit(placement); }
  void Present() override {
    // With atPicture 3, two pictures reach the inner presenter, the third fails, and later ones
    // draw nothing.
    if (++pictures_ == atPicture_) return Fail("made to fail (HUEWHIRL_PRESENTER_FAULT)");
    if (pictures_ < atPicture_) inner_->Present();
  }
  bool ContentsLost() override { return inner_->ContentsLost(); }
  void SetHidden(bool hidden) override { inner_->SetHidden(hidden); }
  bool Paused() const override { return inner_->Paused(); }

 private:
  std::unique_ptr<Presenter> inner_;
  int atPicture_;
  int pictures_ = 0;
};

}  // namespace

// "gl:start,shm:2" gives {gl, 0} and {shm, 2}. A comma at the very end adds nothing, but an empty
// piece between two commas is reported.
std::vector<PresenterFault> ParsePresenterFaults(const char* value) {
  std::vector<PresenterFault> faults;
  if (value == nullptr) return faults;
  const std::string all = value;
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t end = all.find(',', from);
    if (end == std::string::npos) end = all.size();
    const std::string one = all.substr(from, end - from);
    from = end + 1;
    const std::size_t colon = one.find(':');
    const std::string when = colon == std::string::npos ? "" : one.substr(colon + 1);
    char* rest = nullptr;
    const long picture = when.empty() ? 0 : std::strtol(when.c_str(), &rest, 10);
    // The number must fill the whole piece: "shm:2x" stops at the x and "shm:" never sets rest, so
    // both are refused. The upper bound also keeps the cast to int exact.
    if (colon == 0 || colon == std::string::npos ||
        (when != "start" &&
         (rest == nullptr || *rest != '\0' || picture < 1 || picture > 1000000))) {
      WriteMessageLine("HUEWHIRL_PRESENTER_FAULT: " + Quote(one) +
                       " is none of NAME:start, NAME:N");
      continue;
    }
    faults.push_back({one.substr(0, colon), when == "start" ? 0 : static_cast<int>(picture)});
  }
  return faults;
}

std::unique_ptr<Presenter> FailingAtPicture(std::unique_ptr<Presenter> inner, int atPicture) {
  return std::make_unique<FailingPresenter>(std::move(inner), atPicture);
}

}  // namespace platform::presenter
