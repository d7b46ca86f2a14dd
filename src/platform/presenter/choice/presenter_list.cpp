#include "presenter/choice/presenter_list.h"

#include "common/message_line.h"
#include "presenter/presenter_log.h"

namespace platform::presenter {
namespace {

class Walker final : public Presenter {
 public:
  Walker(PresenterList list, WalkOrder order, std::function<void()> noneLeft)
      : list_(std::move(list)), order_(std::move(order)), noneLeft_(std::move(noneLeft)) {
    if (!order_.startAt.empty()) {
      for (std::size_t i = 0; i < list_.size(); ++i) {
        if (order_.startAt == list_[i].name) {
          next_ = i;
          asked_ = i;
          break;
        }
      }
    }
    StartNext();
  }

  void Fit(const Placement& placement) override {
    placement_ = placement;
    fitted_ = true;
    Call([&](Presenter& active) { active.Fit(placement); });
  }
  void Present() override {
    Call([](Presenter& active) { active.Present(); });
  }
  bool ContentsLost() override {
    bool covered = false;
    // One that took over presented already; whether it covers the area is its to say.
    if (Call([&](Presenter& active) { covered = active.ContentsLost(); })) {
      covered = active_ && active_->ContentsLost();
    }
    return covered;
  }
  void SetHidden(bool hidden) override {
    hidden_ = hidden;
    Call([&](Presenter& active) { active.SetHidden(hidden); });
  }
  bool Paused() const override { return active_ && active_->Paused(); }

 private:
  // Calls into the one presenting; true when another took over because it failed.
  template <class Function>
  bool Call(Function&& call) {
    bool tookOver = false;
    while (MoveOnIfFailed()) tookOver = true;
    if (!active_) return tookOver;
    call(*active_);
    while (MoveOnIfFailed()) tookOver = true;  // and one that failed at once as it took over
    return tookOver;
  }

  bool MoveOnIfFailed() {
    if (!active_ || failure_.empty()) return false;
    const Candidate& failed = list_[taken_];
    active_.reset();
    const std::string why = failure_;
    failure_.clear();
    Pass(std::string(failed.name) + " failed: " + why);
    if (failed.failureIsNews) {
      problem_ = std::string(failed.what) + " presenting failed: " + why;
      problemEnd_ = " from now on";
    }
    StartNext();
    return true;
  }

  const PresenterFault* FaultOf(const Candidate& candidate) const {
    for (const PresenterFault& fault : order_.faults) {
      if (fault.name == candidate.name) return &fault;
    }
    return nullptr;
  }

  // Makes the next candidates in turn until one starts; says what came of it.
  void StartNext() {
    for (; next_ < list_.size(); ++next_) {
      const Candidate& candidate = list_[next_];
      Attempt attempt;
      attempt.takeSoftware = next_ == asked_;
      const PresenterFault* fault = FaultOf(candidate);
      std::unique_ptr<Presenter> made;
      if (fault != nullptr && fault->atPicture == 0) {
        attempt.outcome = Attempt::Outcome::kFailed;
        attempt.detail = "made to fail (HUEWHIRL_PRESENTER_FAULT)";
      } else {
        made = candidate.make(&attempt);
      }
      if (!made) {
        Passed(candidate, attempt);
        continue;
      }
      if (fault != nullptr) made = FailingAtPicture(std::move(made), fault->atPicture);
      Taken(candidate, attempt);
      taken_ = next_++;
      active_ = std::move(made);
      active_->HearFailure([this](const std::string& why) {
        if (failure_.empty()) failure_ = why.empty() ? "no reason given" : why;
      });
      if (fitted_) active_->Fit(placement_);
      active_->SetHidden(hidden_);
      if (tookOver_) active_->Present();
      tookOver_ = true;
      return;
    }
    if (!problem_.empty()) WriteMessageLine(problem_);
    SayDebug("presenter: none (%s%s)", order_.why.c_str(), Passes().c_str());
    if (noneLeft_) noneLeft_();
  }

  void Passed(const Candidate& candidate, const Attempt& attempt) {
    const std::string what = candidate.what;
    if (attempt.outcome == Attempt::Outcome::kSoftware) {
      Pass(what + " renders in software here: " + attempt.detail);
      return;
    }
    Pass("no usable " + what + ": " + attempt.detail);
    // Left to choose, a machine without a usable GL presents as it always did.
    if (next_ == asked_ || attempt.hardware) {
      problem_ = "cannot present with " + what + ": " + attempt.detail;
      problemEnd_ = "";
    }
  }

  void Taken(const Candidate& candidate, const Attempt& attempt) {
    if (!problem_.empty()) {
      WriteMessageLine(problem_ + "; presenting through " + candidate.what + problemEnd_);
      problem_.clear();
    }
    std::string detail;
    if (!attempt.detail.empty()) {
      detail = ": " + attempt.detail + (attempt.software ? ", a software rasterizer" : "");
    }
    SayDebug("presenter: %s (%s%s%s)", candidate.name, order_.why.c_str(), Passes().c_str(),
             detail.c_str());
    passed_.clear();
  }

  void Pass(const std::string& why) { passed_ += (passed_.empty() ? "" : "; ") + why; }
  std::string Passes() const { return passed_.empty() ? "" : ": " + passed_; }

  PresenterList list_;
  WalkOrder order_;
  std::function<void()> noneLeft_;
  std::size_t next_ = 0;                 // the next candidate to try
  std::size_t asked_ = std::size_t(-1);  // the one HUEWHIRL_PRESENTER names
  std::size_t taken_ = 0;                // the one presenting
  std::unique_ptr<Presenter> active_;
  std::string failure_;  // why the one presenting failed, until it is replaced
  // Why the candidates since the last taken were passed over, and what the user should hear of
  // it once the next is taken (or none is).
  std::string passed_;
  std::string problem_;
  std::string problemEnd_;
  Placement placement_;
  bool fitted_ = false;
  bool hidden_ = false;
  bool tookOver_ = false;  // the first was taken: one after it presents at once
};

}  // namespace

std::unique_ptr<Presenter> TakeFirstThatStarts(PresenterList list, WalkOrder order,
                                               std::function<void()> noneLeft) {
  return std::make_unique<Walker>(std::move(list), std::move(order), std::move(noneLeft));
}

}  // namespace platform::presenter
