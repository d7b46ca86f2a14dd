// The debug log of the presenters, their choice and the scale they show at: which presenter was
// chosen and why. (What the user should know goes to stderr, through WriteMessageLine,
// common/message_line.h, as every line there does.)
#pragma once

namespace platform::presenter {

// One debug line in the log domain Huewhirl (shown with G_MESSAGES_DEBUG=Huewhirl or all).
[[gnu::format(printf, 1, 2)]] void SayDebug(const char* format, ...);

}  // namespace platform::presenter
