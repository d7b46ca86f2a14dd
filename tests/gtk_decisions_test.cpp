// What the GTK driver decides without the toolkit: the state the user asked for against what the
// window manager says, and the line for a display that would not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gtk/display_problem.h"
#include "driver/gtk/wanted_state.h"

namespace {

using platform::driver::gtk::WantedState;

// One step: 'W' the user wants value, 'R' the window manager reports value, 'E' the answer's
// time ran out. send: whether the step asks the window manager for wanted() now.
struct Step {
  char what;
  bool value;
  bool send;
};

// The steps run in order on a new WantedState; wanted, actual and pending are what it must hold
// after the last one. pending means that a request is still waiting for its answer.
struct StateCase {
  const char* name;
  std::vector<Step> steps;
  bool wanted;
  bool actual;
  bool pending;
};

// While a request is pending, further keys change what is wanted but send nothing. The answer is
// then compared with the latest wish, and a second request goes out if they differ. With no
// request pending, a report replaces the wish as well, so the driver does not fight the window
// manager.
TEST(WantedState, EndsInWhatTheUserAskedForLastAndTakesTheWindowManagersOwnChanges) {
  // In the first case the keys leave the wish at false while the request for true is out. The
  // report of true therefore sends one more request, and the report of false settles it.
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
      {"a request never answered is given up: the window is what was last reported",
       {{'W', true, true}, {'E', false, false}},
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
    // Made anew for each case, so nothing pending carries over. It starts with the window in state
    // false, which is why asking for false sends nothing.
    WantedState state;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      bool send = false;
      switch (step.what) {
        case 'W':
          send = state.Want(step.value);
          break;
        case 'R':
          // A report can itself call for a request, when the answer is not what the user wants by
          // now.
          send = state.Reported(step.value);
          break;
        // This is 'E'. Expired() returns nothing, so send stays false and such a step must expect
        // false.
        default:
          state.Expired();
          break;
      }
      // Checked at each step, since a surplus or missing request might not show in the final
      // state.
      EXPECT_EQ(send, step.send) << c.name << ", step " << i;
    }
    EXPECT_EQ(state.wanted(), c.wanted) << c.name;
    EXPECT_EQ(state.actual(), c.actual) << c.name;
    EXPECT_EQ(state.pending(), c.pending) << c.name;
  }
}

struct DisplayCase {
  const char* backends;  // GDK_BACKEND, WAYLAND_DISPLAY, DISPLAY: null when unset
  const char* wayland;
  const char* x11;
  // The whole expected message, compared byte for byte.
  std::string line;
};

// An empty variable counts as unset. Without GDK_BACKEND just the variables that are set are
// named, Wayland first. With it, the displays follow the order of its list, "*" standing for
// Wayland and then X11, and an unset variable is explained instead of left out.
TEST(DisplayProblem, NamesTheDisplaysTheToolkitTried) {
  // Control bytes and bytes that are not valid UTF-8 are escaped, so the message stays on one line
  // and cannot steer the terminal: a newline becomes \n and 0xFF becomes \xFF. The two bytes of a
  // valid é pass unchanged, while the lone 0xFE after them is escaped.
  const std::vector<DisplayCase> cases = {
      {nullptr, nullptr, nullptr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {nullptr, "", "", "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {nullptr, nullptr, ":174", "cannot open the display (DISPLAY=\":174\")"},
      {nullptr, "wayland-1", ":174",
       "cannot open the display (WAYLAND_DISPLAY=\"wayland-1\", DISPLAY=\":174\")"},
      // Wayland alone was tried: its default socket, not the X display.
      {"wayland", nullptr, ":174",
       "cannot open the display (Wayland's default \"wayland-0\", WAYLAND_DISPLAY being unset) "
       "with GDK_BACKEND=\"wayland\""},
      {"wayland", "wayland-9", ":174",
       "cannot open the display (WAYLAND_DISPLAY=\"wayland-9\") with GDK_BACKEND=\"wayland\""},
      {"x11", "wayland-9", nullptr,
       "cannot open the display (DISPLAY is not set) with GDK_BACKEND=\"x11\""},
      {"x11,wayland", "wayland-9", ":1",
       "cannot open the display (DISPLAY=\":1\", WAYLAND_DISPLAY=\"wayland-9\") with "
       "GDK_BACKEND=\"x11,wayland\""},
      {"*", nullptr, ":1",
       "cannot open the display (Wayland's default \"wayland-0\", WAYLAND_DISPLAY being unset, "
       "DISPLAY=\":1\") with GDK_BACKEND=\"*\""},
      {"quartz", nullptr, ":1",
       "no display: GDK_BACKEND=\"quartz\" names no display system this program has (wayland, "
       "x11)"},
      // The user's bytes stay on the line, and show as what they are.
      {nullptr, nullptr, ":1\n\x1b[2J\xff",
       "cannot open the display (DISPLAY=\":1\\n\\x1B[2J\\xFF\")"},
      {"wayland", "w\xc3\xa9\xfe", nullptr,
       "cannot open the display (WAYLAND_DISPLAY=\"w\xc3\xa9\\xFE\") with GDK_BACKEND=\"wayland\""},
  };
  for (const DisplayCase& c : cases) {
    // The values are passed in as arguments, so the test's own environment plays no part. Null is
    // shown as "-" on failure, because streaming a null char pointer is undefined.
    EXPECT_EQ(platform::driver::gtk::DisplayProblem(c.backends, c.wayland, c.x11), c.line)
        << (c.backends ? c.backends : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.x11 ? c.x11 : "-");
  }
}

}  // namespace
