/*
 * Quote wraps text in double quotes and passes it, whole or as its two ends, through Escape, which
 * appends to one output string. Escape walks the bytes and asks CharacterLength whether a byte of
 * 0x80 or above starts a valid character, to copy it whole or write it as hex. The 64-byte limit
 * counts input bytes, so escapes can make the result longer.
 */
#include "common/message_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

bool Continues(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at text[at] (2 to 4), or 0: overlong forms,
// surrogates and code points past U+10FFFF are not UTF-8.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  // C0 and C1 could only start overlong forms and 80 to BF are continuation bytes, so none of them
  // leads.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!Continues(byte(i))) return 0;
  }
  // E0 80 80 would be an overlong zero, ED A0 80 the surrogate U+D800, and F4 90 80 80 would be
  // U+110000.
  const unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

void AppendHex(const char* format, unsigned value, std::string& out) {
  char escaped[16];
  std::snprintf(escaped, sizeof escaped, format, value);
  out += escaped;
}

void Escape(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = CharacterLength(text, i);
      if (length == 0) {
        AppendHex("\\x%02X", c, out);
      } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        // A C1 control: terminals act on these as on C0 ones.
        AppendHex("\\u%04X", static_cast<unsigned char>(text[i + 1]), out);
      } else {
        out.append(text, i, length);
      }
      // A bad byte moves on by one, so the byte after it may still start a valid character.
      i += length == 0 ? 1 : length;
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex("\\x%02X", c, out);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  if (text.size() <= kMaxQuoted) {
    Escape(text, out);
  } else {
    constexpr std::size_t kEnds = (kMaxQuoted - 3) / 2;
    // Of 100 bytes the first 30 and the last 30 stay; a cut inside a character shrinks that end,
    // dropping the character.
    std::size_t head = kEnds, tail = text.size() - kEnds;
    while (head > 0 && Continues(static_cast<unsigned char>(text[head]))) --head;
    while (tail < text.size() && Continues(static_cast<unsigned char>(text[tail]))) ++tail;
    Escape(text.substr(0, head), out);
    out += "...";
    Escape(text.substr(tail), out);
  }
  out += '"';
  return out;
}

}  // namespace platform
