// What the presenters and their choice say: a problem the user should know of on stderr, and
// which presenter was chosen and why in the debug log.
#pragma once

namespace platform::presenter {

// One line on stderr, prefixed with the program's name: what the user should know.
[[gnu::format(printf, 1, 2)]] void SayProblem(const char* format, ...);
// One debug line in the log domain Huewhirl (shown with G_MESSAGES_DEBUG=Huewhirl or all).
[[gnu::format(printf, 1, 2)]] void SayDebug(const char* format, ...);

}  // namespace platform::presenter
