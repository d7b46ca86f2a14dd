// The display hack's command line and environment: what each argument list selects, which window
// that names with and without a daemon's XSCREENSAVER_WINDOW, and what is refused.
#include "driver/saver/saver_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/message_line.h"

namespace {

using platform::driver::saver::ChooseWindow;
using platform::driver::saver::kDefaultDelayUs;
using platform::driver::saver::kMaxDelayUs;
using platform::driver::saver::kMinDelayUs;
using platform::driver::saver::ParseSaverOptions;
using platform::driver::saver::ParseWindowId;
using platform::driver::saver::SaverOptions;
using platform::driver::saver::Target;
using platform::driver::saver::TickRatio;
using platform::driver::saver::WindowChoice;
using platform::driver::saver::WindowSource;

// The rows below fill these fields by position, so their order is part of every row. The defaults
// are what the parser should yield for an option that was not given, which lets a row stop at the
// last field it cares about: {{"--root"}, Target::Root} still expects id 0, no help and
// kDefaultDelayUs. A new field belongs at the end, with a default.
struct Accepted {
  std::vector<std::string> args;
  Target target;
  unsigned long windowId = 0;
  bool help = false;
  std::string display = "";
  bool fps = false;
  long delayUs = kDefaultDelayUs;
  bool version = false;
};

TEST(SaverOptions, SelectsTheWindowAndSettings) {
  // Repeats and conflicts settle in different ways. A window id outranks --root and --window, even
  // the two together, which are refused when no id comes with them. The same id twice is fine when
  // the values agree, as 0x10 and 16 do. A second --delay replaces the first, so 35000 followed by
  // 40000 gives 40000. The largest id taken is 4294967295, or 0xFFFFFFFF.
  const Accepted cases[] = {
      {{}, Target::OwnWindow},
      {{"--window"}, Target::OwnWindow},
      {{"-window"}, Target::OwnWindow},
      {{"--root"}, Target::Root},
      {{"-root"}, Target::Root},
      {{"--root", "--root"}, Target::Root},
      {{"--window-id", "12345"}, Target::WindowId, 12345},
      {{"--window-id", "0x2A00007"}, Target::WindowId, 0x2A00007},
      {{"-window-id", "0XfF"}, Target::WindowId, 0xFF},
      {{"--window-id=0x10"}, Target::WindowId, 0x10},
      {{"-window-id=16"}, Target::WindowId, 16},
      {{"--window-id", "4294967295"}, Target::WindowId, 0xFFFFFFFFul},
      {{"--window-id", "0777"}, Target::WindowId, 777},
      // A daemon's preview: the configured line with the preview window added.
      {{"--root", "--window-id", "0x600e22"}, Target::WindowId, 0x600e22},
      {{"-window-id", "0x600e22", "-root"}, Target::WindowId, 0x600e22},
      {{"--window", "--window-id", "7"}, Target::WindowId, 7},
      {{"--root", "--window", "--window-id", "7"}, Target::WindowId, 7},
      {{"--window-id", "0x10", "--window-id", "16"}, Target::WindowId, 16},
      {{"--help"}, Target::OwnWindow, 0, true},
      {{"-help"}, Target::OwnWindow, 0, true},
      {{"-h"}, Target::OwnWindow, 0, true},
      {{"--root", "--help"}, Target::Root, 0, true},
      {{"-display", ":3"}, Target::OwnWindow, 0, false, ":3"},
      {{"--display", "host:1.0", "-root"}, Target::Root, 0, false, "host:1.0"},
      {{"--display=:0"}, Target::OwnWindow, 0, false, ":0"},
      {{"-fps"}, Target::OwnWindow, 0, false, "", true},
      {{"--root", "--fps"}, Target::Root, 0, false, "", true},
      {{"-delay", "1000"}, Target::OwnWindow, 0, false, "", false, 1000},
      {{"--delay=100000"}, Target::OwnWindow, 0, false, "", false, 100000},
      {{"--delay", "1500"}, Target::OwnWindow, 0, false, "", false, 1500},
      {{"--version"}, Target::OwnWindow, 0, false, "", false, kDefaultDelayUs, true},
      {{"-version", "--root"}, Target::Root, 0, false, "", false, kDefaultDelayUs, true},
      {{"--delay", "35000", "--fps", "--delay", "40000"},
       Target::OwnWindow,
       0,
       false,
       "",
       true,
       40000},
      {{"-root", "-delay", "20000", "-fps", "-display", ":1", "-window-id", "9"},
       Target::WindowId,
       9,
       false,
       ":1",
       true,
       20000},
      {{"--overlay"}, Target::Overlay},
      {{"-overlay", "-delay", "1000"}, Target::Overlay, 0, false, "", false, 1000},
      {{"--background", "--delay", "40000"}, Target::Background, 0, false, "", false, 40000},
  };
  for (const Accepted& c : cases) {
    SaverOptions options;
    // With stale values in place, the row with no arguments passes only if the parser writes its
    // defaults itself. One that stored just the options it met would leave 99 and 5 here instead
    // of 0 and kDefaultDelayUs.
    options.windowId = 99;  // must be reset
    options.delayUs = 5;
    std::string error;
    // A refusal here ends the whole test, since the fields compared below would mean nothing; the
    // rows after it are then not run.
    ASSERT_TRUE(ParseSaverOptions(c.args, &options, &error))
        << testing::PrintToString(c.args) << ": " << error;
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(options.target, c.target) << where;
    EXPECT_EQ(options.windowId, c.windowId) << where;
    EXPECT_EQ(options.help, c.help) << where;
    EXPECT_EQ(options.display, c.display) << where;
    EXPECT_EQ(options.fps, c.fps) << where;
    EXPECT_EQ(options.delayUs, c.delayUs) << where;
    EXPECT_EQ(options.version, c.version) << where;
    // Success must leave the reason empty, not merely return true.
    EXPECT_TRUE(error.empty());
  }
}

struct Refused {
  std::vector<std::string> args;
  // Matched as a substring, so a row can pin the quoted argument too or just the kind of refusal.
  std::string reasonHas;  // a piece of the one-line reason
};

TEST(SaverOptions, RefusesWithOneLineReason) {
  // Several rows sit one step outside what the accepted table takes: 4294967296 for an id, 999 and
  // 100001 for a delay. In the rows with control bytes the argument holds the real byte, while the
  // expected text holds its visible spelling: an escape byte goes in and the four characters \x1B
  // come out. Ids with a sign, a leading blank or trailing letters are refused whole, not read up
  // to the first bad character.
  const Refused cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"root"}, "unknown option \"root\""},
      {{"--root", "extra"}, "unknown option \"extra\""},
      {{"--root=1"}, "unknown option"},
      {{"--fps=1"}, "unknown option"},
      {{"--help=yes"}, "unknown option"},
      {{"-"}, "unknown option \"-\""},
      {{"--"}, "unknown option \"--\""},
      {{"--window-id"}, "needs a window id"},
      {{"--window-id", ""}, "not a window id: \"\""},
      {{"--window-id", "0"}, "not a window id"},
      {{"--window-id", "0x"}, "not a window id"},
      {{"--window-id", "12ab"}, "not a window id: \"12ab\""},
      {{"--window-id", "12abc"}, "not a window id: \"12abc\""},
      {{"--window-id", "-5"}, "not a window id"},
      {{"--window-id", "+5"}, "not a window id"},
      {{"--window-id", " 5"}, "not a window id"},
      {{"--window-id", "0x1g"}, "not a window id"},
      {{"--window-id", "4294967296"}, "not a window id"},
      {{"--window-id", "99999999999"}, "not a window id"},
      {{"--window-id", "0x100000000"}, "not a window id"},
      {{"--window-id=abc"}, "not a window id: \"abc\""},
      {{"--window-id", "5", "--window-id", "6"}, "two windows to draw in"},
      {{"--root", "--window"}, "more than one window"},
      {{"-window", "-root"}, "more than one window"},
      {{"-display"}, "needs an X display name"},
      {{"--display="}, "needs an X display name"},
      {{"--display", ""}, "needs an X display name"},
      {{"-delay"}, "needs a delay"},
      {{"--delay", "999"}, "not a delay: \"999\""},
      {{"--delay", "100001"}, "not a delay"},
      // What the user typed stays on the one line, and shows what it holds.
      {{"--bo\ngus"}, "unknown option \"--bo\\ngus\""},
      {{"--window-id", "\x1b[2J"}, "not a window id: \"\\x1B[2J\""},
      {{"--delay", "\xff\xfe"}, "not a delay: \"\\xFF\\xFE\""},
      {{"--window-id", "5", "--window-id=6\n"}, "not a window id: \"6\\n\""},
      {{"--delay", "0"}, "not a delay"},
      {{"--delay", "-20000"}, "not a delay"},
      {{"--delay", "20ms"}, "not a delay"},
      {{"--delay", "99999999999999999999999"}, "not a delay"},
      {{"--delay="}, "not a delay: \"\""},
      {{"--overlay", "--background"}, "two layers"},
      {{"--overlay", "--root"}, "takes no X11 window"},
      {{"--background", "--window-id", "7"}, "takes no X11 window"},
      {{"--window", "--overlay"}, "takes no X11 window"},
      {{"--output", "HDMI-A-1"}, "give --overlay or --background too"},
      {{"--root", "--report-fd", "3"}, "give --overlay or --background too"},
      {{"--overlay", "--output"}, "needs an output's name"},
      {{"--overlay", "--output="}, "needs an output's name"},
      {{"--overlay", "--output", "A", "--report-fd", "x"}, "not a report pipe: \"x\""},
      {{"--overlay", "--report-fd=\x1b[2J\a"}, "not a report pipe: \"\\x1B[2J\\x07\""},
      {{"--overlay", "--output", "A", "--report-fd", "1"}, "not a report pipe: \"1\""},
      {{"--overlay", "--output", "A", "--report-fd", "0"}, "not a report pipe"},
      {{"--overlay", "--report-fd", "99"}, "--report-fd without --output"},
      {{"--background", "--report-fd", "3"}, "--report-fd without --output"},
      {{"--overlay=1"}, "unknown option"},
      {{"--overlay", "--fps"}, "X11 windows only"},
  };
  for (const Refused& c : cases) {
    SaverOptions options;
    std::string error;
    EXPECT_FALSE(ParseSaverOptions(c.args, &options, &error)) << testing::PrintToString(c.args);
    // This also fails when a bad line is wrongly accepted without a reason, because an empty
    // string contains none of the expected pieces.
    EXPECT_NE(error.find(c.reasonHas), std::string::npos)
        << testing::PrintToString(c.args) << ": " << error;
    // The substring check alone would pass if a raw control byte stood elsewhere in the reason, so
    // the whole text is searched for a line break and for the escape byte that starts terminal
    // sequences.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  }
}

TEST(SaverOptions, LayersTakeAnOutputAndTheParentsReport) {
  SaverOptions options;
  std::string error;
  // One line mixes both spellings of a value, as the next argument and after an equals sign.
  // Descriptor 3 is taken here, while 0 and 1 are refused in the table above.
  ASSERT_TRUE(ParseSaverOptions({"--background", "--output", "HEADLESS-2", "--report-fd=3"},
                                &options, &error))
      << error;
  EXPECT_EQ(options.target, Target::Background);
  EXPECT_EQ(options.output, "HEADLESS-2");
  EXPECT_EQ(options.reportFd, 3);
  // The same options object is used again on purpose: it still holds HEADLESS-2 and 3 from the
  // first parse, and a line that names neither must clear both. A reportFd of -1 stands for no
  // report pipe.
  ASSERT_TRUE(ParseSaverOptions({"--overlay"}, &options, &error)) << error;
  EXPECT_EQ(options.output, "");  // reset
  EXPECT_EQ(options.reportFd, -1);
}

TEST(SaverOptions, WindowIdsInDecimalAndHex) {
  unsigned long id = 7;
  // 0x1c00003 and 29360131 are the same number, so the two spellings must give one id.
  EXPECT_TRUE(ParseWindowId("0x1c00003", &id));
  EXPECT_EQ(id, 0x1c00003ul);
  EXPECT_TRUE(ParseWindowId("29360131", &id));
  EXPECT_EQ(id, 29360131ul);
  // Read as octal this would be 511.
  EXPECT_TRUE(ParseWindowId("0777", &id));  // a leading zero is still decimal
  EXPECT_EQ(id, 777ul);
  // The accepted ids above have overwritten the variable, so it gets a known value again before
  // the refusal. 0x0 is well formed but zero, and zero is not a window id.
  id = 7;
  EXPECT_FALSE(ParseWindowId("0x0", &id));
  EXPECT_EQ(id, 7ul);  // untouched when refused
}

struct Chosen {
  std::vector<std::string> args;
  // Null and the empty string are separate cases in the table, and with --root both lead to the
  // root window rather than to an error.
  const char* daemonWindow;  // XSCREENSAVER_WINDOW, null when unset
  WindowSource source;
  unsigned long id;
};

TEST(SaverOptions, ChoosesTheWindowFromOptionsAndDaemon) {
  // The daemon's window counts only when the target is the root window: with no arguments or with
  // --window, 0x400001 is ignored and the source stays Own. An explicit id goes further, since
  // not-an-id beside it is not even refused. The decimal 4194305 is 0x400001 again.
  const Chosen cases[] = {
      {{}, nullptr, WindowSource::Own, 0},
      {{}, "0x400001", WindowSource::Own, 0},
      {{"--window"}, "0x400001", WindowSource::Own, 0},
      {{"--root"}, nullptr, WindowSource::Root, 0},
      {{"--root"}, "", WindowSource::Root, 0},
      {{"--root"}, "0x400001", WindowSource::Daemon, 0x400001},
      {{"-root"}, "4194305", WindowSource::Daemon, 0x400001},
      {{"--window-id", "0x2a"}, nullptr, WindowSource::Given, 0x2a},
      // The daemon's preview names its window twice; an explicit id wins either way.
      {{"--root", "--window-id", "0x600e22"}, "0x600e22", WindowSource::Given, 0x600e22},
      {{"--root", "--window-id", "0x600e22"}, "0x500001", WindowSource::Given, 0x600e22},
      {{"--window-id", "0x2a"}, "not-an-id", WindowSource::Given, 0x2a},
  };
  for (const Chosen& c : cases) {
    const std::string where = testing::PrintToString(c.args) + " XSCREENSAVER_WINDOW=" +
                              (c.daemonWindow != nullptr ? c.daemonWindow : "(unset)");
    SaverOptions options;
    std::string error;
    // The options come from the real parser, so each row checks the path from command line to
    // window and not just the last step.
    ASSERT_TRUE(ParseSaverOptions(c.args, &options, &error)) << where << ": " << error;
    WindowChoice choice;
    // The Own and Root rows expect 0, which they get only if ChooseWindow overwrites this.
    choice.id = 99;  // must be reset
    ASSERT_TRUE(ChooseWindow(options, c.daemonWindow, &choice, &error)) << where << ": " << error;
    EXPECT_EQ(choice.source, c.source) << where;
    EXPECT_EQ(choice.id, c.id) << where;
  }
}

TEST(SaverOptions, RefusesADaemonWindowThatIsNoId) {
  for (const char* bad :
       {"not-an-id", "0", "0x", "12ab", " 0x400001", "4294967296", "0x4\n00001", "\x1b]0;x\a"}) {
    SaverOptions options;
    // Root is set directly because it is the target for which the daemon's value is read; with
    // another one these strings would go unnoticed. The empty string is absent from the list
    // because it counts as no daemon window.
    options.target = Target::Root;
    WindowChoice choice;
    std::string error;
    EXPECT_FALSE(ChooseWindow(options, bad, &choice, &error)) << bad;
    // The whole message is compared, with the value passed through the same quoting that messages
    // use. The next check still looks for a line break itself, so a fault in Quote could not hide
    // on both sides of this comparison.
    EXPECT_EQ(error, "XSCREENSAVER_WINDOW is not a window id: " + platform::Quote(bad));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The program's tick of 20 ms lasts what --delay says, to the microsecond.
TEST(SaverOptions, TheDelayIsTheTickToTheMicrosecond) {
  // The L suffixes give the list one element type, long, which a braced list in a range-for needs.
  // 1500 and 30001 are not whole milliseconds, so a ratio rounded to milliseconds fails on them.
  for (const long delayUs : {kMinDelayUs, 1500L, 20000L, 30001L, kMaxDelayUs}) {
    const auto ratio = TickRatio(delayUs, 20);
    // Stops before the division below could divide by zero.
    ASSERT_NE(ratio.denominator, 0u) << delayUs;
    // The ratio scales the 20 ms tick, 20000 microseconds, to the delay. Multiplying first keeps
    // the precision: 30001/20000 gives back 30001, whereas dividing first would truncate the ratio
    // to 1 and give 20000.
    EXPECT_EQ(std::uint64_t{20000} * ratio.numerator / ratio.denominator,
              static_cast<std::uint64_t>(delayUs))
        << delayUs;
  }
}

// The settings' Speed slider spans exactly what --delay takes, and starts at its default.
TEST(SaverOptions, TheSpeedSliderSpansTheDelaysTaken) {
  std::ifstream in(HUEWHIRL_SAVER_XML_SOURCE);
  ASSERT_TRUE(in) << HUEWHIRL_SAVER_XML_SOURCE;
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  std::smatch slider;
  // The class [^>] also matches line breaks, so the tag may span several lines, but id must be its
  // first attribute, one space after the name. The match points into xml, which therefore has to
  // outlive it.
  ASSERT_TRUE(std::regex_search(xml, slider, std::regex(R"(<number id="delay"[^>]*>)")));
  // Gives -1 for an attribute that is missing or not plain digits, which matches none of the
  // limits and so fails the comparison. The space put before the name keeps low from matching the
  // tail of a longer name.
  auto attribute = [&](const char* name) {
    std::smatch value;
    // A named copy is needed because the match keeps iterators into the string it searched.
    const std::string tag = slider.str();
    // The re delimiter is there because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    if (!std::regex_search(tag, value, std::regex(std::string(" ") + name + R"re(="(\d+)")re"))) {
      return -1L;
    }
    return std::stol(value.str(1));
  };
  EXPECT_EQ(attribute("low"), kMinDelayUs);
  EXPECT_EQ(attribute("high"), kMaxDelayUs);
  EXPECT_EQ(attribute("default"), kDefaultDelayUs);
  SaverOptions options;
  std::string error;
  // Both ends of the slider must be usable values, and one microsecond beyond either end must be
  // refused; otherwise the slider could offer a delay that the program rejects.
  for (const long delayUs : {kMinDelayUs, kMaxDelayUs}) {
    EXPECT_TRUE(ParseSaverOptions({"--delay", std::to_string(delayUs)}, &options, &error)) << error;
  }
  EXPECT_FALSE(ParseSaverOptions({"--delay", std::to_string(kMaxDelayUs + 1)}, &options, &error));
  EXPECT_FALSE(ParseSaverOptions({"--delay", std::to_string(kMinDelayUs - 1)}, &options, &error));
}

}  // namespace
