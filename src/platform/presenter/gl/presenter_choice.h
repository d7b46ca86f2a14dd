// Which road presents a window's pels: the GL presenter where the GL is hardware, shared memory
// elsewhere. HUEWHIRL_PRESENTER=auto|gl|shm overrides the choice (gl takes a software GL too).
#pragma once

#include <string_view>

namespace platform::presenter::gl {

enum class PresenterChoice { kAuto, kGl, kShm };

// The choice a value of HUEWHIRL_PRESENTER names: auto when unset or empty. False, leaving
// *choice alone, for any other value.
bool ParsePresenterChoice(const char* value, PresenterChoice* choice);

// HUEWHIRL_PRESENTER as the program takes it; a value it does not know is auto, said once on
// stderr.
PresenterChoice PresenterChoiceFromEnvironment();

// Whether GL_RENDERER names a rasterizer that runs on the CPU: on one, the shader's lookup costs
// many times the shared-memory road.
bool IsSoftwareRenderer(std::string_view renderer);

// One line on stderr, prefixed with the program's name: what the user should know.
[[gnu::format(printf, 1, 2)]] void SayProblem(const char* format, ...);
// One debug line in the log domain Huewhirl (shown with G_MESSAGES_DEBUG=Huewhirl or all).
[[gnu::format(printf, 1, 2)]] void SayDebug(const char* format, ...);

}  // namespace platform::presenter::gl
