/*
 * Puts text between double quotes for an error line, escaping what would break or disturb it; long
 * text is cut before escaping, so escapes can still make the result longer than the limit.
 */
#include "quote.h"

#include <cstdio>

namespace snapshot {
namespace {

bool Continues(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void Escape(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    char escaped[16];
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
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // A C1 control in UTF-8: terminals act on these as on C0 ones.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
      out += escaped;
      // The pair's second byte is already in the escape.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  if (text.size() <= kMaxQuoted) {
    Escape(text, out);
  } else {
    constexpr std::size_t kEnds = (kMaxQuoted - 3) / 2;
    // kEnds is (64 - 3) / 2 = 30, so 100 bytes keep 0 to 29 and 70 to 99. The loops below only
    // shrink the two ends, dropping a character the cut would split.
    std::size_t head = kEnds, tail = text.size() - kEnds;
    while (head > 0 && Continues(text[head])) --head;
    while (tail < text.size() && Continues(text[tail])) ++tail;
    Escape(text.substr(0, head), out);
    out += "...";
    Escape(text.substr(tail), out);
  }
  out += '"';
  return out;
}

}  // namespace snapshot
