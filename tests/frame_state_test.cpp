// The system menu's items that apply in each state of the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "window/menu.h"
#include "window/window_constants.h"
#include "window/window_table.h"

namespace {

using platform::driver::FrameState;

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
