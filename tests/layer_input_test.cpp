// The overlay's input seam: which events, one after another, end the screen saver. Headless
// compositors have no pointer to move, so moves and buttons are tried here, as the toolkit hands
// them to the layer frame.
#include <gtest/gtest.h>

#include <vector>

#include "driver/gtk/layer_frame.h"

namespace {

using platform::driver::InputEnding;
using platform::driver::gtk::InputEndsOverlay;

struct Step {
  GdkEventType type;
  double x = 0;
  double y = 0;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  bool ends;  // after the last step
};

GdkEvent* Make(const Step& step) {
  GdkEvent* event = gdk_event_new(step.type);
  if (step.type == GDK_ENTER_NOTIFY) {
    event->crossing.x = step.x;
    event->crossing.y = step.y;
  } else if (step.type == GDK_MOTION_NOTIFY) {
    event->motion.x = step.x;
    event->motion.y = step.y;
  }
  return event;
}

TEST(LayerInput, EndsAtInputButNotAtARestingPointer) {
  const Case cases[] = {
      {"a key", {{GDK_KEY_PRESS}}, true},
      {"a button", {{GDK_BUTTON_PRESS}}, true},
      {"the wheel", {{GDK_SCROLL}}, true},
      {"a touch", {{GDK_TOUCH_BEGIN}}, true},
      {"a key's release alone", {{GDK_KEY_RELEASE}}, false},
      {"the enter when the surface maps", {{GDK_ENTER_NOTIFY, 300, 200}}, false},
      {"a first motion where it rests", {{GDK_MOTION_NOTIFY, 300, 200}}, false},
      {"jitter within a few pels",
       {{GDK_ENTER_NOTIFY, 300, 200}, {GDK_MOTION_NOTIFY, 302, 197}, {GDK_MOTION_NOTIFY, 297, 202}},
       false},
      {"a move of 20 pels", {{GDK_ENTER_NOTIFY, 300, 200}, {GDK_MOTION_NOTIFY, 320, 220}}, true},
      {"a move just past the rest", {{GDK_ENTER_NOTIFY, 0, 0}, {GDK_MOTION_NOTIFY, 4.1, 0}}, true},
      {"a move without an enter", {{GDK_MOTION_NOTIFY, 10, 10}, {GDK_MOTION_NOTIFY, 10, 30}}, true},
      {"a move, then stillness",
       {{GDK_ENTER_NOTIFY, 0, 0}, {GDK_MOTION_NOTIFY, 9, 0}, {GDK_ENTER_NOTIFY, 9, 0}},
       true},
      {"slow creep, far in all",
       {{GDK_ENTER_NOTIFY, 0, 0}, {GDK_MOTION_NOTIFY, 3, 0}, {GDK_MOTION_NOTIFY, 6, 0}},
       true},
  };
  for (const Case& c : cases) {
    InputEnding ending;
    bool ended = false;
    for (const Step& step : c.steps) {
      GdkEvent* event = Make(step);
      ended = InputEndsOverlay(ending, event);
      gdk_event_free(event);
    }
    EXPECT_EQ(ended, c.ends) << c.what;
  }
}

}  // namespace
