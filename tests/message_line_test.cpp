// The programs' one form of a line on stderr: the user's text quoted so that it stays on the
// line and shows what it holds, and the line written whole.
#include "common/message_line.h"

#include <errno.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace {

using platform::Quote;

// The text is a std::string rather than a char pointer so that a case can hold a zero byte.
struct QuoteCase {
  const char* what;
  std::string text;
  std::string quoted;
};

TEST(Quote, EscapesWhatATerminalWouldActOnAndKeepsCharacters) {
  // Literals are split where a hex escape would swallow the next character: in the C1 case the 8
  // after \x9b would be read as a third digit. The long case has 200 bytes and keeps 30 at each
  // end. The one after it has 29 + 2 + 40 = 71 bytes; a head of 30 would split the two-byte
  // character, so the head stops at 29.
  const std::vector<QuoteCase> cases = {
      {"plain", "640x480", "\"640x480\""},
      {"empty", "", "\"\""},
      {"a newline", "a\nb", "\"a\\nb\""},
      {"a tab and a return", "a\tb\r", "\"a\\tb\\r\""},
      {"a terminal's escape", "\x1b[2J", "\"\\x1B[2J\""},
      {"other C0 and DEL", std::string("\x01\x7f", 2) + std::string(1, '\0'),
       "\"\\x01\\x7F\\x00\""},
      {"quotes and backslashes", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"a C1 control",
       "8\xc2\x9b"
       "8",
       "\"8\\u009B8\""},
      {"the first C1 control", "\xc2\x80", "\"\\u0080\""},
      {"the last C1 control", "\xc2\x9f", "\"\\u009F\""},
      {"the first character past C1 kept", "\xc2\xa0", "\"\xc2\xa0\""},
      {"valid multibyte UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8\""},
      {"bytes that are not UTF-8", "\xff\xfe", "\"\\xFF\\xFE\""},
      {"a lone continuation byte", "a\x80z", "\"a\\x80z\""},
      {"a character cut short", "a\xe2\x82", "\"a\\xE2\\x82\""},
      {"an overlong slash", "\xc0\xaf", "\"\\xC0\\xAF\""},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\"\\xE0\\x80\\xAF\""},
      {"a surrogate", "\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
      {"the last code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
      {"long text keeps its ends", std::string(100, 'a') + std::string(100, 'b'),
       "\"" + std::string(30, 'a') + "..." + std::string(30, 'b') + "\""},
      {"cut at a character, not inside it",
       std::string(29, 'a') + "\xc3\xa9" + std::string(40, 'z'),
       "\"" + std::string(29, 'a') + "..." + std::string(30, 'z') + "\""},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.what;
}

#ifdef _WIN32
// The C library's descriptor 2 set anew also sets the system's standard error, which the line
// goes to; the name is the binary's, without .exe.
int pipe(int fds[2]) {
  // Binary mode keeps the newline from being changed on the way through, and the size leaves room
  // for a whole line, which is written before anything is read.
  return _pipe(fds, 65536, _O_BINARY);
}
const char* const program_invocation_short_name = "huewhirl_tests";
#endif

// What WriteMessageLine puts on stderr, read back through a pipe.
std::string WrittenLine(std::string_view text) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  // Descriptor 2 is now the only write end, so that restoring it below closes the pipe for writing
  // and the read loop meets its end. With this one left open the loop would wait for ever.
  close(fds[1]);
  // Set beforehand so that a change made by the call shows. It is read back straight after the
  // call, before dup2 and close can set errno themselves.
  errno = EDOM;
  platform::WriteMessageLine(text);
  const int after = errno;
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  close(fds[0]);
  if (after != EDOM) out += " (errno changed)";
  return out;
}

TEST(MessageLine, IsTheProgramsNameTheTextAndOneNewline) {
  const std::string name = program_invocation_short_name;
  EXPECT_EQ(WrittenLine("cannot write " + Quote("a\nb") + ": No space left on device"),
            name + ": cannot write \"a\\nb\": No space left on device\n");
  EXPECT_EQ(WrittenLine(""), name + ": \n");
  // Over ten times the 256-byte read buffer, so the loop has to join several reads, yet small
  // enough for the pipe to hold before reading starts.
  const std::string line(3000, 'x');
  EXPECT_EQ(WrittenLine(line), name + ": " + line + "\n");
}

}  // namespace
