// How a frame is shown: the state the user asked for against what the window manager says, and
// the system menu's items that apply in each state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/wanted_state.h"
#include "platform/window.h"
#include "window/menu.h"
#include "window/window_constants.h"
#include "window/window_table.h"

namespace {

using platform::driver::FrameState;
using platform::driver::WantedState;

// One step: 'W' the user wants value, 'R' the window manager reports value, 'E' the answer's
// time ran out. send: whether the step asks the window manager for wanted() now.
struct Step {
  char what;
  bool value;
  bool send;
};

struct StateCase {
  const char* name;
  std::vector<Step> steps;
  bool wanted;
  bool actual;
  bool pending;
};

TEST(WantedState, EndsInWhatTheUserAskedForLastAndTakesTheWindowManagersOwnChanges) {
  const std::vector<StateCase> cases = {
      {"four fast keys: one request, and one to set it right when the answer comes",
       {{'W', true, true},
        {'W', false, false},
        {'W', true, false},
        {'W', false, false},
        {'R', true, true},
        {'R', false, false}},
       false,
       false,
       false},
      {"three fast keys: the answer is what was wanted",
       {{'W', true, true}, {'W', false, false}, {'W', true, false}, {'R', true, false}},
       true,
       true,
       false},
      {"a key for what the window is already", {{'W', false, false}}, false, false, false},
      {"the window manager's own change is what the user now wants, and the next key turns it",
       {{'R', true, false}, {'W', false, true}, {'R', false, false}},
       false,
       false,
       false},
      {"a request never answered is given up, and the next key asks again",
       {{'W', true, true}, {'E', false, false}, {'W', true, true}},
       true,
       false,
       true},
      {"a change that is not the answer waits for the answer",
       {{'W', true, true}, {'R', false, false}, {'R', true, false}},
       true,
       true,
       false},
      {"an answer after the request was given up is taken as it comes",
       {{'W', true, true}, {'E', false, false}, {'R', true, false}},
       true,
       true,
       false},
  };
  for (const StateCase& c : cases) {
    WantedState state;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      bool send = false;
      switch (step.what) {
        case 'W':
          send = state.Want(step.value);
          break;
        case 'R':
          send = state.Reported(step.value);
          break;
        default:
          state.Expired();
          break;
      }
      EXPECT_EQ(send, step.send) << c.name << ", step " << i;
    }
    EXPECT_EQ(state.wanted(), c.wanted) << c.name;
    EXPECT_EQ(state.actual(), c.actual) << c.name;
    EXPECT_EQ(state.pending(), c.pending) << c.name;
  }
}

struct MenuCase {
  const char* name;
  FrameState state;
  const char* greyed;  // the frame's items that are greyed, in menu order
};

TEST(SystemMenu, GreysTheFrameItemsThatDoNotApplyInEachState) {
  const std::vector<MenuCase> cases = {
      {"normal", {false, false, false}, "Restore,"},
      {"maximized", {false, true, false}, "Move,Size,Maximize,"},
      {"full screen", {false, false, true}, "Move,Size,Maximize,"},
      {"full screen from maximized", {false, true, true}, "Move,Size,Maximize,"},
      {"minimized", {true, false, false}, "Move,Size,Minimize,"},
      {"minimized from maximized", {true, true, false}, "Move,Size,Minimize,"},
      {"normal again", {false, false, false}, "Restore,"},
  };
  HWND pullDown = NULLHANDLE;
  const HWND systemMenu = platform::window::CreateSystemMenu(NULLHANDLE, &pullDown);
  ASSERT_NE(pullDown, NULLHANDLE);
  auto greyed = [&] {
    std::string names;
    for (const auto& entry : platform::window::MenuEntries(pullDown)) {
      if (entry.disabled) names += entry.text + ",";
      // The program sees the same through the menu's own message.
      MENUITEM item{};
      if (!entry.separator &&
          WinSendMsg(pullDown, MM_QUERYITEM, MPFROM2SHORT(entry.id, FALSE), MPFROMP(&item))) {
        EXPECT_EQ((item.afAttribute & MIA_DISABLED) != 0, entry.disabled) << entry.text;
      }
    }
    return names;
  };
  EXPECT_EQ(greyed(), "Restore,") << "a new frame is shown normal";
  for (const MenuCase& c : cases) {
    platform::window::GreyFrameItems(pullDown, c.state);
    EXPECT_EQ(greyed(), c.greyed) << c.name;
  }
  // What the program inserts is its own: never greyed by the frame's state.
  MENUITEM about{MIT_END, MIS_TEXT, 0, 2000, NULLHANDLE, 0};
  WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&about), MPFROMP("About..."));
  platform::window::GreyFrameItems(pullDown, FrameState{false, true, false});
  EXPECT_EQ(greyed(), "Move,Size,Maximize,");
  platform::window::Windows().Remove(systemMenu);
  platform::window::Windows().Remove(pullDown);
}

}  // namespace
