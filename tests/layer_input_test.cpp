// The overlay's input seam: which events, one after another, end the screen saver. Headless
// compositors have no pointer to move, so moves and buttons are tried here, as the seat's
// listeners hand them to the layer driver.
#include <gtest/gtest.h>

#include <vector>

#include "driver/layer/layer_driver.h"

namespace {

using platform::driver::InputEnding;
using platform::driver::layer::InputEndsOverlay;
using platform::driver::layer::SeatEvent;

struct Step {
  SeatEvent event;
  double x = 0;
  double y = 0;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  bool ends;  // after the last step
};

TEST(LayerInput, EndsAtInputButNotAtARestingPointer) {
  const Case cases[] = {
      {"a key", {{SeatEvent::kKeyPress}}, true},
      {"a button", {{SeatEvent::kButtonPress}}, true},
      {"the wheel", {{SeatEvent::kAxis}}, true},
      {"a touch", {{SeatEvent::kTouchDown}}, true},
      {"a key's release alone", {{SeatEvent::kKeyRelease}}, false},
      {"a button's release alone", {{SeatEvent::kButtonRelease}}, false},
      {"the enter when the surface maps", {{SeatEvent::kEnter, 300, 200}}, false},
      {"a first motion where it rests", {{SeatEvent::kMotion, 300, 200}}, false},
      {"jitter within a few pels",
       {{SeatEvent::kEnter, 300, 200},
        {SeatEvent::kMotion, 302, 197},
        {SeatEvent::kMotion, 297, 202}},
       false},
      {"a move of 20 pels", {{SeatEvent::kEnter, 300, 200}, {SeatEvent::kMotion, 320, 220}}, true},
      {"a move just past the rest",
       {{SeatEvent::kEnter, 0, 0}, {SeatEvent::kMotion, 4.1, 0}},
       true},
      {"a move without an enter",
       {{SeatEvent::kMotion, 10, 10}, {SeatEvent::kMotion, 10, 30}},
       true},
      {"a move, then stillness",
       {{SeatEvent::kEnter, 0, 0}, {SeatEvent::kMotion, 9, 0}, {SeatEvent::kEnter, 9, 0}},
       true},
      {"slow creep, far in all",
       {{SeatEvent::kEnter, 0, 0}, {SeatEvent::kMotion, 3, 0}, {SeatEvent::kMotion, 6, 0}},
       true},
  };
  for (const Case& c : cases) {
    InputEnding ending;
    bool ended = false;
    for (const Step& step : c.steps) ended = InputEndsOverlay(ending, step.event, step.x, step.y);
    EXPECT_EQ(ended, c.ends) << c.what;
  }
}

}  // namespace
