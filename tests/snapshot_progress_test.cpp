// huewhirl-snapshot's progress line, seen as a user sees it: on a pseudo-terminal, through a
// pipe, asked for and turned off, and what is left of it when the tool is interrupted or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using testing_support::ErrTo;
using testing_support::Listing;
using testing_support::Scratch;
using testing_support::ToolOptions;
using testing_support::ToolProcess;
using testing_support::ToolRun;

// Long enough to make on one processor that the line shows without being asked for (more than
// a second) on most machines; whether it must is judged by the time the run took.
const char* const kLong = testing_support::kSanitized ? "12000x12000" : "30000x30000";
const char* const kLongRows = testing_support::kSanitized ? "12,000 rows" : "30,000 rows";
// A run at least this long shows the line on a terminal: a second's quiet, and room for what
// follows the last row (syncing the file, ending the program).
constexpr double kSurelyShown = 2;

// A terminal ends lines with a carriage return and a line feed; the tool wrote only the feed.
std::string AsWritten(std::string err) {
  for (auto at = err.find("\r\n"); at != std::string::npos; at = err.find("\r\n", at)) {
    err.erase(at, 1);
  }
  return err;
}

struct Seen {
  std::vector<std::string> lines;  // each drawing of the line, padding included
  std::string after;               // what follows the last one's text and padding
};

// Every drawing starts with a carriage return; only the last may be followed by anything else.
Seen Drawings(const std::string& err) {
  Seen seen;
  for (std::size_t at = err.find('\r'); at != std::string::npos;) {
    const std::size_t next = err.find('\r', at + 1);
    seen.lines.push_back(err.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  if (!seen.lines.empty()) {
    std::string& last = seen.lines.back();
    const auto end = last.find('\n');
    if (end != std::string::npos) {
      seen.after = last.substr(end);
      last.erase(end);
    }
  }
  return seen;
}

// While the program draws the figure, before any row: how long the drawing has taken so far.
bool IsDrawingLine(const std::string& line, const std::string& name) {
  static const std::regex kLine(R"(huewhirl-snapshot: (.*): drawing the figure, \d+ s *)");
  std::smatch match;
  return std::regex_match(line, match, kLine) && match[1] == name;
}

// The percent of each drawing, checked against the line's form; -1 for one that does not fit.
int PercentOf(const std::string& line, const std::string& name, const std::string& counts) {
  static const std::regex kLine(
      R"(huewhirl-snapshot: (.*): (\d+) % \(([\d,]+) of ([\d,]+ \w+)(, [\d.,]+ MB)?\))"
      R"((, (\d+ min )?\d+ s left)? *)");
  std::smatch match;
  if (!std::regex_match(line, match, kLine) || match[1] != name) return -1;
  if (match[4] != counts) return -1;
  const bool complete = match[3] == counts.substr(0, counts.find(' '));
  const int percent = std::stoi(match[2]);
  // 100 % only when complete, and then no time left.
  if ((percent == 100) != complete || (complete && match[6].matched)) return -1;
  return percent;
}

TEST(SnapshotProgress, ALineOnATerminalOrWhenAskedNoneInAPipeOrWhenQuiet) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the size, format and file
    const char* size;
    const char* format;
    ToolOptions options;
    const char* counts;  // "" for no line at all
  };
  const ToolOptions terminal = ToolOptions{}.Err(ErrTo::Terminal).Columns(200).Cpus(1);
  const std::vector<Case> cases = {
      {"a long PNG on a terminal", {}, kLong, "--png", terminal, kLongRows},
      {"the same through a pipe", {}, kLong, "--png", ToolOptions{}.Err(ErrTo::Pipe).Cpus(1), ""},
      {"the same on a terminal, --quiet", {"--quiet"}, kLong, "--png", terminal, ""},
      {"a small PNG through a pipe, --progress",
       {"--progress"},
       "640x480",
       "--png",
       ToolOptions{}.Err(ErrTo::Pipe),
       "480 rows"},
      {"a small GIF into a file, --progress", {"--progress"}, "64x48", "--gif", {}, "147 frames"},
      {"a small PNG on a narrow terminal, --progress",
       {"--progress"},
       "640x480",
       "--png",
       ToolOptions{}.Err(ErrTo::Terminal).Columns(40),
       "480 rows"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    const std::string file = (dir.path() / ("k." + std::string(c.format + 2))).string();
    std::vector<std::string> args = {"--size", c.size, c.format, file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = ToolProcess(args, c.options).Wait();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    const std::string err = AsWritten(run.err);
    // Without --progress, a line only after a second: before that, none may show; well after
    // it, one must.
    const bool asked = std::find(c.args.begin(), c.args.end(), "--progress") != c.args.end();
    if (*c.counts == '\0' || (!asked && took.count() < 1)) {
      EXPECT_EQ(err, "") << c.what << " in " << took.count() << " s";
      continue;
    }
    if (!asked && took.count() < kSurelyShown && err.empty()) continue;
    const Seen seen = Drawings(err);
    ASSERT_FALSE(seen.lines.empty()) << c.what << ": no line in " << testing::PrintToString(err)
                                     << " in " << took.count() << " s";
    EXPECT_EQ(err.find('\r'), 0u) << c.what << ": " << testing::PrintToString(err);
    EXPECT_EQ(seen.after, "\n") << c.what << ": " << testing::PrintToString(err);
    // At most ten drawings a second, and the last one.
    EXPECT_LE(seen.lines.size(), 10 * took.count() + 2) << c.what << " in " << took.count() << " s";
    // A line as wide as the terminal would wrap: a narrow one gets what fits.
    const bool narrow = c.options.columns == 40;
    int before = 0;
    bool rows = false;  // the lines about the drawing come first
    // Asked for, the line shows from the start: the drawing before the picture is written.
    if (asked && !narrow) {
      EXPECT_TRUE(IsDrawingLine(seen.lines.front(), "\"" + file + "\""))
          << c.what << ": " << testing::PrintToString(seen.lines.front());
    }
    for (const std::string& line : seen.lines) {
      if (narrow) {
        EXPECT_LT(line.size(), c.options.columns) << c.what << ": " << line;
        EXPECT_TRUE(line.starts_with("huewhirl-snapshot: ")) << c.what << ": " << line;
        continue;
      }
      if (!rows && IsDrawingLine(line, "\"" + file + "\"")) continue;
      rows = true;
      const int percent = PercentOf(line, "\"" + file + "\"", c.counts);
      EXPECT_GE(percent, before) << c.what << ": " << testing::PrintToString(line);
      before = std::max(before, percent);
    }
    EXPECT_EQ(before, narrow ? 0 : 100) << c.what;
    EXPECT_NE(seen.lines.back().find("100 %"), std::string::npos)
        << c.what << ": " << seen.lines.back();
  }
}

// Where stderr is the picture, the line would be in it.
TEST(SnapshotProgress, NoneWhereStandardErrorIsThePicture) {
  Scratch dir;
  const std::string file = (dir.path() / "k.png").string();
  const ToolRun reference = testing_support::RunTool({"--size", "640x480", "--png", file});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const ToolRun run = ToolProcess({"--size", "640x480", "--png", "/dev/stderr", "--progress"},
                                  ToolOptions{}.Err(ErrTo::Pipe))
                          .Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err == testing_support::ReadText(file))
      << run.err.size() << " bytes on stderr: " << testing::PrintToString(run.err.substr(0, 80));
}

// An interruption while the line shows ends it, so that the shell's prompt starts a line of its
// own, and leaves no file; a failure ends it before its one line says why.
TEST(SnapshotProgress, AnInterruptionOrAFailureEndsTheLineFirst) {
  {
    Scratch dir;
    ToolProcess tool({"--size", kLong, "--png", (dir.path() / "k.png").string(), "--progress"},
                     ToolOptions{}.Err(ErrTo::Terminal).Columns(200).Cpus(1));
    ASSERT_TRUE(tool.WaitForErr(
        [](const std::string& err) { return err.find("huewhirl-snapshot: ") != std::string::npos; },
        std::chrono::seconds(120)))
        << "no progress line";
    ASSERT_EQ(kill(tool.pid(), SIGINT), 0);
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.signal, SIGINT) << run.status;
    const std::string err = AsWritten(run.err);
    const Seen seen = Drawings(err);
    EXPECT_EQ(seen.after, "\n") << testing::PrintToString(err);
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{}) << "after SIGINT";
  }
  {
    Scratch dir;
    const std::string file = (dir.path() / "k.png").string();
    // Fails while the rows are written.
    const ToolRun run = ToolProcess({"--size", "1000x1000", "--png", file, "--progress"},
                                    ToolOptions{}.FileSizeLimit(20000).Err(ErrTo::Pipe))
                            .Wait();
    EXPECT_EQ(run.status, 2);
    const Seen seen = Drawings(run.err);
    ASSERT_FALSE(seen.lines.empty()) << testing::PrintToString(run.err);
    EXPECT_EQ(seen.after,
              "\nhuewhirl-snapshot: cannot write \"" + file + "\": " + std::strerror(EFBIG) + "\n")
        << testing::PrintToString(run.err);
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{}) << "after the failure";
  }
}

}  // namespace
