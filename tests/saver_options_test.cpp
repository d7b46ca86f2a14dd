// The display hack's command line: what each argument list selects, and what is refused.
#include "driver/saver/saver_options.h"

#include <gtest/gtest.h>

namespace {

using platform::driver::saver::ParseSaverOptions;
using platform::driver::saver::ParseWindowId;
using platform::driver::saver::SaverOptions;
using platform::driver::saver::Target;

struct Accepted {
  std::vector<std::string> args;
  Target target;
  unsigned long windowId;
  bool help;
};

TEST(SaverOptions, SelectsTheWindowAndHelp) {
  const Accepted cases[] = {
      {{}, Target::OwnWindow, 0, false},
      {{"--window"}, Target::OwnWindow, 0, false},
      {{"--root"}, Target::Root, 0, false},
      {{"-root"}, Target::Root, 0, false},
      {{"--window-id", "12345"}, Target::WindowId, 12345, false},
      {{"--window-id", "0x2A00007"}, Target::WindowId, 0x2A00007, false},
      {{"-window-id", "0XfF"}, Target::WindowId, 0xFF, false},
      {{"--window-id=0x10"}, Target::WindowId, 0x10, false},
      {{"--window-id", "4294967295"}, Target::WindowId, 0xFFFFFFFFul, false},
      {{"--help"}, Target::OwnWindow, 0, true},
      {{"-h"}, Target::OwnWindow, 0, true},
      {{"--root", "--help"}, Target::Root, 0, true},
  };
  for (const Accepted& c : cases) {
    SaverOptions options;
    options.windowId = 99;  // must be reset
    std::string error;
    ASSERT_TRUE(ParseSaverOptions(c.args, &options, &error))
        << testing::PrintToString(c.args) << ": " << error;
    EXPECT_EQ(options.target, c.target) << testing::PrintToString(c.args);
    EXPECT_EQ(options.windowId, c.windowId) << testing::PrintToString(c.args);
    EXPECT_EQ(options.help, c.help) << testing::PrintToString(c.args);
    EXPECT_TRUE(error.empty());
  }
}

struct Refused {
  std::vector<std::string> args;
  std::string reasonHas;  // a piece of the one-line reason
};

TEST(SaverOptions, RefusesWithOneLineReason) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"root"}, "unknown option 'root'"},
      {{"--root=1"}, "unknown option"},
      {{"--help=yes"}, "unknown option"},
      {{"--window-id"}, "needs a window id"},
      {{"--window-id", ""}, "not a window id: ''"},
      {{"--window-id", "0"}, "not a window id"},
      {{"--window-id", "0x"}, "not a window id"},
      {{"--window-id", "12ab"}, "not a window id: '12ab'"},
      {{"--window-id", "-5"}, "not a window id"},
      {{"--window-id", "+5"}, "not a window id"},
      {{"--window-id", " 5"}, "not a window id"},
      {{"--window-id", "0x1g"}, "not a window id"},
      {{"--window-id", "4294967296"}, "not a window id"},
      {{"--window-id", "0x100000000"}, "not a window id"},
      {{"--window-id=abc"}, "not a window id: 'abc'"},
      {{"--root", "--window"}, "more than one window"},
      {{"--window-id", "5", "--root"}, "more than one window"},
      {{"--root", "--root"}, "more than one window"},
  };
  for (const Refused& c : cases) {
    SaverOptions options;
    std::string error;
    EXPECT_FALSE(ParseSaverOptions(c.args, &options, &error)) << testing::PrintToString(c.args);
    EXPECT_NE(error.find(c.reasonHas), std::string::npos)
        << testing::PrintToString(c.args) << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(SaverOptions, WindowIdsInDecimalAndHex) {
  unsigned long id = 7;
  EXPECT_TRUE(ParseWindowId("0x1c00003", &id));
  EXPECT_EQ(id, 0x1c00003ul);
  EXPECT_TRUE(ParseWindowId("29360131", &id));
  EXPECT_EQ(id, 29360131ul);
  EXPECT_TRUE(ParseWindowId("0777", &id));  // a leading zero is still decimal
  EXPECT_EQ(id, 777ul);
  id = 7;
  EXPECT_FALSE(ParseWindowId("0x0", &id));
  EXPECT_EQ(id, 7ul);  // untouched when refused
}

}  // namespace
