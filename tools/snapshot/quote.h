// Arguments as error lines show them: always on the one line, never as long as a pasted file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace snapshot {

// Longer arguments keep their first and last bytes around "...".
inline constexpr std::size_t kMaxQuoted = 64;

// text in double quotes: control characters (C0, DEL and C1), backslashes and quotes escaped,
// cut to kMaxQuoted bytes of the original without splitting a UTF-8 character.
std::string Quote(std::string_view text);

}  // namespace snapshot
