// The choice of presenter: which maker the walk calls under each HUEWHIRL_PRESENTER and each
// answer of GL, and what it says.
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
  // Names are matched whole and by case: GL in capitals and gl with a trailing space are both
  // unknown, while an unset or empty variable counts as auto.
  const Case cases[] = {
      {nullptr, true, PresenterChoice::kAuto}, {"", true, PresenterChoice::kAuto},
      {"auto", true, PresenterChoice::kAuto},  {"gl", true, PresenterChoice::kGl},
      {"shm", true, PresenterChoice::kShm},    {"GL", false, PresenterChoice::kShm},
      {"egl", false, PresenterChoice::kShm},   {"gl ", false, PresenterChoice::kShm},
  };
  for (const Case& c : cases) {
    // Starting from kShm, the auto and gl rows pass only if the parser stores its answer.
    PresenterChoice choice = PresenterChoice::kShm;
    EXPECT_EQ(platform::presenter::ParsePresenterChoice(c.value, &choice), c.known)
        << (c.value != nullptr ? c.value : "(unset)");
    EXPECT_EQ(choice, c.choice) << (c.value != nullptr ? c.value : "(unset)");
  }
}

// Knows its name.
class Named final : public Presenter {
 public:
  explicit Named(std::string name) : name(std::move(name)) {}
  void Fit(const Placement&) override {}
  void Present() override { ++presents; }
  bool ContentsLost() override { return true; }
  void SetHidden(bool) override {}
  bool Paused() const override { return false; }
  std::string name;
  int presents = 0;
};

// What HUEWHIRL_PRESENTER asks of the walk, over the GL and shared-memory candidates as every
// system lists them.
TEST(PresenterChoice, TakesGlWhereItIsMadeAndSharedMemoryElse) {
  struct Case {
    const char* value;             // HUEWHIRL_PRESENTER
    Outcome gl;                    // what the GL maker answers
    bool hardware;                 // a failure on a renderer known to be hardware
    bool glAsked;                  // whether the GL maker is called at all
    bool takeSoftware;             // what it is told
    const char* shown;             // the presenter's name
    const char* stderrStartsWith;  // nullptr: nothing on stderr
  };
  // A failure of GL is said on stderr in two cases: when gl was asked for by name, and under auto
  // when the renderer was known to be hardware. Under auto a software renderer is passed over
  // without a word, and so is a failure with no hardware known.
  const Case cases[] = {
      {"shm", Outcome::kMade, false, false, false, "shm", nullptr},
      {"auto", Outcome::kMade, false, true, false, "gl", nullptr},
      {"auto", Outcome::kSoftware, false, true, false, "shm", nullptr},
      {"auto", Outcome::kFailed, false, true, false, "shm", nullptr},
      {"auto", Outcome::kFailed, true, true, false, "shm", "cannot present with GL: "},
      {"gl", Outcome::kMade, false, true, true, "gl", nullptr},
      {"gl", Outcome::kFailed, false, true, true, "shm", "cannot present with GL: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + std::to_string(static_cast<int>(c.gl)));
    // The choice is not handed to the walk as an argument, so the variable has to be in place
    // before the candidates are built.
    ASSERT_EQ(setenv("HUEWHIRL_PRESENTER", c.value, 1), 0);
    bool glAsked = false, toldSoftware = false;
    // Points at a presenter owned through the pointer below, and is used only while that lives.
    Named* shown = nullptr;
    testing::internal::CaptureStderr();
    auto presenter = platform::presenter::TakeFirstThatStarts({
        platform::presenter::GlCandidate(
            [&](bool takeSoftware, platform::presenter::gl::Attempt* attempt) {
              glAsked = true;
              toldSoftware = takeSoftware;
              attempt->outcome = c.gl;
              attempt->hardware = c.hardware;
              attempt->detail = "why";
              // Stays null unless the outcome is kMade, and the walk then goes on to shared
              // memory. The raw pointer is taken before the move, which leaves made empty.
              std::unique_ptr<Named> made;
              if (c.gl == Outcome::kMade) made = std::make_unique<Named>("gl");
              if (made) shown = made.get();
              return std::unique_ptr<Presenter>(std::move(made));
            }),
        platform::presenter::ShmCandidate([&](platform::presenter::Attempt*) {
          auto made = std::make_unique<Named>("shm");
          shown = made.get();
          return made;
        }),
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(glAsked, c.glAsked);
    // When the GL maker was not called, toldSoftware still holds its first value and says nothing.
    if (c.glAsked) {
      EXPECT_EQ(toldSoftware, c.takeSoftware);
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, c.shown);
    if (c.stderrStartsWith == nullptr) {
      EXPECT_EQ(said, "");
    } else {
      // Searched for from the colon on, so that the program's name in front does not matter. The
      // "why" is the detail the GL maker set, so the message has to carry it through.
      EXPECT_NE(said.find(std::string(": ") + c.stderrStartsWith +
                          "why; presenting through shared memory\n"),
                std::string::npos)
          << said;
    }
    presenter->Present();
    EXPECT_EQ(shown->presents, 1) << "what comes back presents through the one taken";
  }
  // The variable belongs to the whole process and would otherwise steer later tests.
  unsetenv("HUEWHIRL_PRESENTER");
}

}  // namespace
