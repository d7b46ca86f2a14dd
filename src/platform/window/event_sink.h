// Turns what a display driver reports into the program's messages.
#pragma once

#include "driver/driver.h"

namespace platform::window {

driver::EventSink& Sink();

}  // namespace platform::window
