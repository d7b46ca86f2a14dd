// The walk down a list of presenters: the first that starts presents; one that fails, at its start
// or at any picture after, gives way to the next, which starts where the first stood; what the
// walk says on stderr and in the debug log, once a step.
#include "presenter/choice/presenter_list.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::presenter::Attempt;
using platform::presenter::Candidate;
using platform::presenter::Placement;
using platform::presenter::Presenter;
using platform::presenter::PresenterList;
using platform::presenter::WalkOrder;

struct Log {
  std::vector<std::string> calls;  // "name call", in order, destructions included
  std::vector<std::string> debug;  // the debug log's lines
};

// Notes every call; fails at its failAt-th picture (0: never).
class Noting final : public Presenter {
 public:
  Noting(Log& log, std::string name, int failAt)
      : log_(log), name_(std::move(name)), failAt_(failAt) {}
  // Destruction is noted in the same list as the calls, so a test can check that the old presenter
  // is gone before the next gets its first call.
  ~Noting() override { Note("gone"); }
  void Fit(const Placement& p) override {
    Note("Fit " + std::to_string(p.deviceWidth) + "x" + std::to_string(p.deviceHeight));
  }
  void Present() override {
    Note("Present");
    if (++pictures_ == failAt_) Fail("lost at picture " + std::to_string(pictures_));
  }
  bool ContentsLost() override {
    Note("ContentsLost");
    return true;
  }
  void SetHidden(bool hidden) override { Note(hidden ? "SetHidden 1" : "SetHidden 0"); }
  bool Paused() const override { return false; }
  // As from a listener of its own, outside any call of the walker's.
  void FailNow(const std::string& why) { Fail(why); }

 private:
  void Note(const std::string& call) { log_.calls.push_back(name_ + " " + call); }
  Log& log_;
  std::string name_;
  int failAt_;
  int pictures_ = 0;
};

struct Entry {
  const char* name;
  bool starts;
  int failAt;  // its picture that fails, 0: none
};

// A list of the entries; made[i] is where entry i's presenter lives once made; tries counts the
// makers' calls, told the software each was told.
PresenterList ListOf(Log& log, const std::vector<Entry>& entries, std::vector<Noting*>& made,
                     std::vector<int>& tries, std::vector<bool>& toldSoftware) {
  // Sized before a maker can run, as the makers write by index. Assigning anew also clears what an
  // earlier round of a looping test left.
  made.assign(entries.size(), nullptr);
  tries.assign(entries.size(), 0);
  toldSoftware.assign(entries.size(), false);
  PresenterList list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Copied, with i, into the maker, which is called after this loop has moved on. The rest is
    // captured by reference and must outlive the list; the tests pass members of the fixture.
    const Entry entry = entries[i];
    // Only gl is marked as news, so its failure while presenting is written to stderr and that of
    // shm or cairo is not.
    list.push_back({entry.name, entry.name, /*failureIsNews=*/std::string(entry.name) == "gl",
                    [&, i, entry](Attempt* attempt) -> std::unique_ptr<Presenter> {
                      ++tries[i];
                      toldSoftware[i] = attempt->takeSoftware;
                      if (!entry.starts) {
                        attempt->detail = std::string(entry.name) + " is not here";
                        return nullptr;
                      }
                      auto presenter = std::make_unique<Noting>(log, entry.name, entry.failAt);
                      // Not owned: the pointer dangles once the walk drops this presenter.
                      made[i] = presenter.get();
                      return presenter;
                    }});
  }
  return list;
}

class Walk : public testing::Test {
 protected:
  void SetUp() override {
    // Takes the debug lines of this one log domain for the length of a test. The address of log
    // goes along as the handler's data, so log must stay where it is until the handler is removed.
    handler_ = g_log_set_handler(
        "Huewhirl", G_LOG_LEVEL_DEBUG,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer log) {
          static_cast<Log*>(log)->debug.push_back(message);
        },
        &log);
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    // GoogleTest allows one stderr capture at a time, so the one left open by SetUp or Said is
    // ended here, before the next test's SetUp starts its own.
    testing::internal::GetCapturedStderr();
    g_log_remove_handler("Huewhirl", handler_);
  }
  // What went to stderr since the last look.
  std::string Said() {
    // Reading ends the capture, so a new one has to start at once for later calls and for
    // TearDown.
    std::string said = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return said;
  }
  // A walker is local to the test body and so is destroyed before this member, which its
  // presenters still write to as they go.
  Log log;
  std::vector<Noting*> made;
  std::vector<int> tries;
  std::vector<bool> toldSoftware;

 private:
  guint handler_ = 0;
};

TEST_F(Walk, OneThatFailsAtItsSecondPictureGivesWayToTheNext) {
  auto walker = platform::presenter::TakeFirstThatStarts(
      ListOf(log, {{"gl", true, 2}, {"shm", true, 0}, {"cairo", true, 0}}, made, tries,
             toldSoftware),
      WalkOrder{"", "auto", {}});
  walker->Fit({0, 0, 640, 480, 1});
  walker->SetHidden(true);
  walker->Present();
  EXPECT_EQ(tries, (std::vector<int>{1, 0, 0})) << "the next is made only once it is needed";
  log.calls.clear();
  walker->Present();  // gl's second picture fails
  // All five come from the one Present: gl is destroyed first, then the size and hidden state
  // given earlier are passed on to shm, and shm presents within the same call.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"gl Present", "gl gone", "shm Fit 640x480",
                                                 "shm SetHidden 1", "shm Present"}))
      << "the next starts where the first stood, and presents at once";
  EXPECT_EQ(Said(),
            "huewhirl_presenter_choice_tests: gl presenting failed: lost at picture 2; presenting "
            "through shm "
            "from now on\n");
  log.calls.clear();
  walker->Fit({0, 0, 800, 600, 1});
  walker->Present();
  EXPECT_TRUE(walker->ContentsLost());
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"shm Fit 800x600", "shm Present", "shm ContentsLost"}))
      << "everything after goes to the one that took over";
  EXPECT_EQ(tries, (std::vector<int>{1, 1, 0}));
  // One line for each presenter that took its turn, none for each picture. The auto in brackets is
  // the word handed over in WalkOrder.
  EXPECT_EQ(log.debug, (std::vector<std::string>{"presenter: gl (auto)",
                                                 "presenter: shm (auto: gl failed: lost at "
                                                 "picture 2)"}));
}

TEST_F(Walk, OneThatCannotStartIsPassedOver) {
  struct Case {
    std::vector<Entry> entries;
    const char* startAt;
    std::vector<int> tries;
    const char* taken;     // the one presenting
    const char* debug;     // its line
    const char* stderrIs;  // after the program's name
  };
  // Under auto a start that fails shows in the debug log alone, and the reasons add up: in the
  // second row cairo's line carries those of gl and shm. With a startAt the list is entered at
  // that name, so in the fourth row gl is tried 0 times and the walk goes from shm to cairo.
  const Case cases[] = {
      {{{"gl", false, 0}, {"shm", true, 0}},
       "",
       {1, 1},
       "shm",
       "presenter: shm (auto: no usable gl: gl is not here)",
       ""},
      {{{"gl", false, 0}, {"shm", false, 0}, {"cairo", true, 0}},
       "",
       {1, 1, 1},
       "cairo",
       "presenter: cairo (auto: no usable gl: gl is not here; no usable shm: shm is not here)",
       ""},
      // Asked for by name, its failure is said; those before it are not tried.
      {{{"gl", false, 0}, {"shm", true, 0}},
       "gl",
       {1, 1},
       "shm",
       "presenter: shm (asked: no usable gl: gl is not here)",
       "cannot present with gl: gl is not here; presenting through shm\n"},
      {{{"gl", true, 0}, {"shm", false, 0}, {"cairo", true, 0}},
       "shm",
       {0, 1, 1},
       "cairo",
       "presenter: cairo (asked: no usable shm: shm is not here)",
       "cannot present with shm: shm is not here; presenting through cairo\n"},
      {{{"gl", true, 0}, {"shm", true, 0}}, "shm", {0, 1}, "shm", "presenter: shm (asked)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    // Emptied in place, since the log handler holds its address.
    log = {};
    auto walker = platform::presenter::TakeFirstThatStarts(
        ListOf(log, c.entries, made, tries, toldSoftware),
        WalkOrder{c.startAt, *c.startAt ? "asked" : "auto", {}});
    walker->Present();
    EXPECT_EQ(tries, c.tries);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      // An empty startAt equals no entry's name, so under auto the expected value is false
      // throughout. An entry that was not tried keeps the false set by ListOf.
      EXPECT_EQ(toldSoftware[i], c.entries[i].name == std::string(c.startAt))
          << "software is taken by the one asked for by name alone";
    }
    ASSERT_FALSE(log.calls.empty());
    ASSERT_EQ(log.calls.back(), std::string(c.taken) + " Present");
    EXPECT_EQ(log.debug, std::vector<std::string>{c.debug});
    const std::string said = Said();
    EXPECT_EQ(said,
              *c.stderrIs ? std::string("huewhirl_presenter_choice_tests: ") + c.stderrIs : "");
  }
}

TEST_F(Walk, AFailureHeardOutsideACallIsActedOnAtTheNext) {
  auto walker = platform::presenter::TakeFirstThatStarts(
      ListOf(log, {{"shm", true, 0}, {"cairo", true, 0}}, made, tries, toldSoftware),
      WalkOrder{"", "auto", {}});
  walker->Fit({0, 0, 10, 10, 1});
  walker->Present();
  // This marks the failure but replaces nothing yet; the next call on the walker does that, and
  // made[0] must not be used after it.
  made[0]->FailNow("the compositor said no");
  EXPECT_EQ(tries[1], 0) << "not while the failing one is still on the stack";
  log.calls.clear();
  walker->SetHidden(true);
  // cairo gets SetHidden 1 twice: once as the state handed over, which already holds the new
  // value, and once as the call itself, passed on after the change.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"shm gone", "cairo Fit 10x10", "cairo SetHidden 1",
                                                 "cairo Present", "cairo SetHidden 1"}))
      << "the one taking over starts in the state the call asks for";
  EXPECT_EQ(Said(), "") << "a failure of shared memory is no news";
}

TEST_F(Walk, OneThatFailsAsItTakesOverGivesWayInTurnAndNoneLeftIsHeardOnce) {
  int noneLeft = 0;
  auto walker = platform::presenter::TakeFirstThatStarts(
      ListOf(log, {{"gl", true, 1}, {"shm", true, 1}}, made, tries, toldSoftware),
      WalkOrder{"", "auto", {}}, [&] { ++noneLeft; });
  walker->Present();
  // No Fit was given, so none is handed on, while the hidden state, here 0, is. Both presenters
  // fail at picture 1, so this single Present goes through the whole list.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"gl SetHidden 0", "gl Present", "gl gone",
                                                 "shm SetHidden 0", "shm Present", "shm gone"}));
  EXPECT_EQ(noneLeft, 1);
  walker->Present();
  walker->Fit({0, 0, 5, 5, 1});
  // A Noting would answer true, so false shows that no presenter was asked.
  EXPECT_FALSE(walker->ContentsLost());
  EXPECT_EQ(noneLeft, 1) << "heard once";
  EXPECT_EQ(tries, (std::vector<int>{1, 1}));
  EXPECT_EQ(log.debug.back(), "presenter: none (auto: shm failed: lost at picture 1)");
}

TEST_F(Walk, FaultsPutInByTheEnvironmentAreFailuresLikeAnyOther) {
  // The entries have a failAt of 0, so the failures come from the fault text alone: gl is not made
  // at all, and shm is lost at its second picture.
  auto walker = platform::presenter::TakeFirstThatStarts(
      ListOf(log, {{"gl", true, 0}, {"shm", true, 0}, {"cairo", true, 0}}, made, tries,
             toldSoftware),
      WalkOrder{"", "auto", platform::presenter::ParsePresenterFaults("gl:start,shm:2")});
  EXPECT_EQ(tries, (std::vector<int>{0, 1, 0})) << "a fault at the start makes nothing";
  // The first goes to shm, the second meets shm's fault and hands over to cairo, and the third
  // goes to cairo.
  walker->Present();
  walker->Present();
  walker->Present();
  EXPECT_EQ(tries, (std::vector<int>{0, 1, 1}));
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.back(), "cairo Present");
  EXPECT_EQ(log.debug,
            (std::vector<std::string>{
                "presenter: shm (auto: no usable gl: made to fail (HUEWHIRL_PRESENTER_FAULT))",
                "presenter: cairo (auto: shm failed: made to fail (HUEWHIRL_PRESENTER_FAULT))"}));
}

TEST_F(Walk, FaultsAreReadAsNameAndWhen) {
  struct Case {
    const char* value;
    std::vector<std::pair<std::string, int>> faults;
    bool said;
  };
  // A fault at the start is read as picture 0, so a 0 written as a number is refused and pictures
  // count from 1. A bad item is complained of and dropped without losing the rest: "shm:2x,gl:1"
  // still gives gl at 1.
  const Case cases[] = {
      {nullptr, {}, false},
      {"", {}, false},
      {"gl:start", {{"gl", 0}}, false},
      {"shm:2,gl:start", {{"shm", 2}, {"gl", 0}}, false},
      {"shm:0", {}, true},
      {"shm", {}, true},
      {":2", {}, true},
      {"shm:2x,gl:1", {{"gl", 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    std::vector<std::pair<std::string, int>> read;
    for (const auto& fault : platform::presenter::ParsePresenterFaults(c.value)) {
      read.emplace_back(fault.name, fault.atPicture);
    }
    EXPECT_EQ(read, c.faults);
    EXPECT_EQ(!Said().empty(), c.said);
  }
}

}  // namespace
