// The choice of presenter: which maker it calls under each HUEWHIRL_PRESENTER and each answer of
// GL, what it says, and that GL gets shared memory as its fall-back.
#include "presenter/choice/presenter_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::presenter::Placement;
using platform::presenter::Presenter;
using platform::presenter::PresenterChoice;
using Outcome = platform::presenter::gl::Attempt::Outcome;

TEST(PresenterChoice, NamesAutoGlOrShm) {
  struct Case {
    const char* value;
    bool known;
    PresenterChoice choice;
  };
  const Case cases[] = {
      {nullptr, true, PresenterChoice::kAuto}, {"", true, PresenterChoice::kAuto},
      {"auto", true, PresenterChoice::kAuto},  {"gl", true, PresenterChoice::kGl},
      {"shm", true, PresenterChoice::kShm},    {"GL", false, PresenterChoice::kShm},
      {"egl", false, PresenterChoice::kShm},   {"gl ", false, PresenterChoice::kShm},
  };
  for (const Case& c : cases) {
    PresenterChoice choice = PresenterChoice::kShm;
    EXPECT_EQ(platform::presenter::ParsePresenterChoice(c.value, &choice), c.known)
        << (c.value != nullptr ? c.value : "(unset)");
    EXPECT_EQ(choice, c.choice) << (c.value != nullptr ? c.value : "(unset)");
  }
}

// Knows its name; fails when told to.
class Named final : public Presenter {
 public:
  explicit Named(std::string name) : name(std::move(name)) {}
  void Fit(const Placement&) override {}
  void Present() override { ++presents; }
  bool ContentsLost() override { return true; }
  void SetHidden(bool) override {}
  bool Paused() const override { return false; }
  bool Failed() const override { return failed; }
  std::string name;
  int presents = 0;
  bool failed = false;
};

TEST(PresenterChoice, TakesGlWhereItIsMadeAndSharedMemoryElse) {
  struct Case {
    PresenterChoice choice;
    Outcome gl;                    // what the GL maker answers
    bool hardware;                 // a failure on a renderer known to be hardware
    bool glAsked;                  // whether the GL maker is called at all
    bool takeSoftware;             // what it is told
    const char* shown;             // the presenter's name at first
    const char* stderrStartsWith;  // nullptr: nothing on stderr
  };
  const Case cases[] = {
      {PresenterChoice::kShm, Outcome::kMade, false, false, false, "shm", nullptr},
      {PresenterChoice::kAuto, Outcome::kMade, false, true, false, "gl", nullptr},
      {PresenterChoice::kAuto, Outcome::kSoftware, false, true, false, "shm", nullptr},
      {PresenterChoice::kAuto, Outcome::kFailed, false, true, false, "shm", nullptr},
      {PresenterChoice::kAuto, Outcome::kFailed, true, true, false, "shm",
       "cannot present with GL: "},
      {PresenterChoice::kGl, Outcome::kMade, false, true, true, "gl", nullptr},
      {PresenterChoice::kGl, Outcome::kFailed, false, true, true, "shm",
       "cannot present with GL: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.choice)) + " " +
                 std::to_string(static_cast<int>(c.gl)));
    bool glAsked = false, toldSoftware = false;
    Named* gl = nullptr;
    int shmMade = 0;
    testing::internal::CaptureStderr();
    auto presenter = platform::presenter::ChoosePresenter(
        c.choice,
        [&](bool takeSoftware, platform::presenter::gl::Attempt* attempt) {
          glAsked = true;
          toldSoftware = takeSoftware;
          attempt->outcome = c.gl;
          attempt->hardware = c.hardware;
          attempt->detail = "why";
          std::unique_ptr<Named> made;
          if (c.gl == Outcome::kMade) made = std::make_unique<Named>("gl");
          gl = made.get();
          return std::unique_ptr<Presenter>(std::move(made));
        },
        [&] {
          ++shmMade;
          return std::make_unique<Named>("shm");
        });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(glAsked, c.glAsked);
    if (c.glAsked) {
      EXPECT_EQ(toldSoftware, c.takeSoftware);
    }
    ASSERT_NE(presenter, nullptr);
    if (c.stderrStartsWith == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(std::string(": ") + c.stderrStartsWith + "why"), std::string::npos)
          << said;
    }
    const bool glShown = std::string(c.shown) == "gl";
    EXPECT_EQ(shmMade, glShown ? 0 : 1) << "shared memory is made only when it presents";
    if (!glShown) continue;
    // GL failing later: shared memory takes over, made then and only then.
    presenter->Present();
    EXPECT_EQ(gl->presents, 1);
    gl->failed = true;
    presenter->Present();
    EXPECT_EQ(shmMade, 1);
    EXPECT_FALSE(presenter->Failed());
  }
}

TEST(PresenterChoice, NoneWhenSharedMemoryCannotBeHad) {
  auto presenter = platform::presenter::ChoosePresenter(
      PresenterChoice::kAuto,
      [](bool, platform::presenter::gl::Attempt* attempt) {
        attempt->outcome = Outcome::kSoftware;
        return std::unique_ptr<Presenter>();
      },
      [] { return std::unique_ptr<Presenter>(); });
  EXPECT_EQ(presenter, nullptr) << "the driver shows the client some other way";
}

}  // namespace
