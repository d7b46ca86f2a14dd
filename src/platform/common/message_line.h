// The one form of every program's message on stderr: "program: text", on one line, whatever the
// user's text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Longer quoted text keeps its first and last bytes around "...".
inline constexpr std::size_t kMaxQuoted = 64;

// text in double quotes, shown the same on any terminal: control characters (C0, DEL and C1),
// backslashes, quotes and bytes that are not UTF-8 escaped (\n, \x1B, \xFF); characters of valid
// UTF-8 kept. Cut to kMaxQuoted bytes of the original without splitting a character.
std::string Quote(std::string_view text);

// "NAME: text\n" on stderr in one write, NAME the program's; allocates nothing, so that it may
// run from any handler. text comes from the program, with whatever the user gave it Quoted.
void WriteMessageLine(std::string_view text);

}  // namespace platform
