// A presenter that fails is replaced by its fall-back: that one takes over at the place and in the
// state the first had, shows a picture at once, and hears everything after.
#include "presenter/choice/fallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::presenter::Placement;
using platform::presenter::Presenter;

// Notes every call, with what it was told; fails when told to.
class Noting final : public Presenter {
 public:
  Noting(std::vector<std::string>& calls, const char* name) : calls_(calls), name_(name) {}
  void Fit(const Placement& p) override {
    Note("Fit " + std::to_string(p.width) + "x" + std::to_string(p.height));
  }
  void Present() override { Note("Present"); }
  bool ContentsLost() override {
    Note("ContentsLost");
    return true;
  }
  void SetHidden(bool hidden) override { Note(hidden ? "SetHidden 1" : "SetHidden 0"); }
  bool Paused() const override { return false; }
  bool Failed() const override { return failed; }
  bool failed = false;

 private:
  void Note(const std::string& call) { calls_.push_back(name_ + " " + call); }
  std::vector<std::string>& calls_;
  std::string name_;
};

TEST(Fallback, StartsWhereTheFirstStoodAndHearsTheRest) {
  std::vector<std::string> calls;
  auto gl = std::make_unique<Noting>(calls, "gl");
  Noting* glSeen = gl.get();
  int made = 0;
  auto presenter = platform::presenter::WithFallback(std::move(gl), [&] {
    ++made;
    return std::make_unique<Noting>(calls, "shm");
  });
  presenter->Fit({0, 0, 640, 480, 1});
  presenter->SetHidden(true);
  presenter->Present();
  EXPECT_EQ(made, 0) << "GL works: nothing takes over";
  EXPECT_FALSE(presenter->Failed());

  glSeen->failed = true;  // the context is lost at the next picture
  calls.clear();
  presenter->SetHidden(false);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"gl SetHidden 0", "shm Fit 640x480", "shm SetHidden 0",
                                             "shm Present"}));
  EXPECT_FALSE(presenter->Failed());
  calls.clear();
  presenter->Fit({0, 0, 800, 600, 1});
  presenter->Present();
  EXPECT_TRUE(presenter->ContentsLost());
  EXPECT_EQ(calls, (std::vector<std::string>{"shm Fit 800x600", "shm Present", "shm ContentsLost"}))
      << "everything after goes to the one that took over";
  EXPECT_EQ(made, 1);
}

TEST(Fallback, WithNoneToBeHadItStaysFailed) {
  std::vector<std::string> calls;
  auto gl = std::make_unique<Noting>(calls, "gl");
  gl->failed = true;
  int tries = 0;
  auto presenter = platform::presenter::WithFallback(std::move(gl), [&] {
    ++tries;
    return nullptr;
  });
  presenter->Present();
  EXPECT_TRUE(presenter->Failed()) << "the driver then picks another presenter";
  presenter->Present();
  presenter->SetHidden(false);
  EXPECT_EQ(tries, 1) << "a fall-back that cannot be had is not tried at every call";
}

}  // namespace
