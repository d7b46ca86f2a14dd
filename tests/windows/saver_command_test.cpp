// The screen saver's command line as Windows and its users write it.
#include "driver/win32/saver_command.h"

#include <gtest/gtest.h>

namespace {

using platform::driver::win32::ParseSaverCommand;
using platform::driver::win32::SaverCommand;
using Mode = SaverCommand::Mode;

TEST(SaverCommand, TakesWhatWindowsGivesAScreenSaver) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::uintptr_t window;
  };
  // The number may follow a colon or be the next argument, in decimal or hex: 0x2a is 2 x 16 + 10
  // = 42. A window of 0 stands for none.
  const Case cases[] = {
      {{}, Mode::kSettings, 0},  // double-clicked, or "Settings" on older Windows
      {{"/s"}, Mode::kFullScreen, 0},
      {{"/S"}, Mode::kFullScreen, 0},
      {{"-s"}, Mode::kFullScreen, 0},
      {{"/p", "1234"}, Mode::kPreview, 1234},
      {{"/p:1234"}, Mode::kPreview, 1234},
      {{"/P", "0x2a"}, Mode::kPreview, 42},
      {{"/c"}, Mode::kSettings, 0},
      {{"/c:5678"}, Mode::kSettings, 5678},
      {{"/C:garbage"}, Mode::kSettings, 0},  // the settings all the same, owned by none
  };
  for (const Case& c : cases) {
    SaverCommand command;
    std::string error;
    // The first case has no args[0] to name in a failure message.
    const std::string line = c.args.empty() ? "(none)" : c.args[0];
    // A refused line ends the test here, before its mode and window are compared.
    ASSERT_TRUE(ParseSaverCommand(c.args, &command, &error)) << line << ": " << error;
    EXPECT_EQ(command.mode, c.mode) << line;
    EXPECT_EQ(command.window, c.window) << line;
  }
}

TEST(SaverCommand, RefusesWhatIsNoneOfThemInOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // A right first letter is not enough ("/save"), nor are leading digits ("12ab"). Unlike /c, /p
  // cannot do without a window, so 0 is refused too. A surplus argument is the one named: "34",
  // not "/p".
  const Case cases[] = {
      {{"/x"}, "unknown argument \"/x\""},
      {{"s"}, "unknown argument \"s\""},
      {{"/save"}, "unknown argument \"/save\""},
      {{"/p"}, "/p needs the number of the window"},
      {{"/p", "0"}, "/p needs the number of the window"},
      {{"/p", "12ab"}, "/p needs the number of the window"},
      {{"/s", "extra"}, "unexpected argument \"extra\""},
      {{"/p", "12", "34"}, "unexpected argument \"34\""},
  };
  for (const Case& c : cases) {
    SaverCommand command;
    std::string error;
    // Reading args[0] needs at least one argument in every case here; an empty line belongs to the
    // accepted ones above.
    EXPECT_FALSE(ParseSaverCommand(c.args, &command, &error)) << c.args[0];
    // Only a part of the message is matched, so text around it may change freely.
    EXPECT_NE(error.find(c.said), std::string::npos) << c.args[0] << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
