// Where huewhirl-snapshot writes its picture: each kind of target is written the way careful tools
// write, nothing is replaced that is not a regular file, an interruption leaves nothing behind,
// and every failure names the file and the system's reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Listing;
using testing_support::ReadText;
using testing_support::RunTool;
using testing_support::Scratch;
using testing_support::ToolOptions;
using testing_support::ToolProcess;
using testing_support::ToolRun;
using testing_support::WriteText;

// Larger than a stdio buffer, so that writing fails inside the encoders, not only at the end.
std::vector<std::string> Arguments(const std::string& format, const std::string& target,
                                   const char* size = nullptr) {
  if (size == nullptr) size = format == "--png" ? "640x480" : "64x48";
  return {"--size", size, format, target};
}

// The picture as the tool writes it to a new file: every other target must get the same bytes.
std::string PictureOf(const std::string& format, const char* size = nullptr) {
  Scratch dir;
  const fs::path file = dir.path() / "reference";
  const ToolRun run = RunTool(Arguments(format, file.string(), size));
  return run.status == 0 ? ReadText(file) : std::string();
}

const std::string& Picture() {
  static const std::string picture = PictureOf("--png");
  return picture;
}

std::size_t Pages(std::size_t bytes) {
  return (bytes + 4095) / 4096;
}

// The one line for a target that cannot be written. A long name is shortened in the middle.
void ExpectCannotWrite(const ToolRun& run, const std::string& target, const std::string& reason,
                       const std::string& what) {
  EXPECT_EQ(run.status, 2) << what;
  const std::string start = "huewhirl-snapshot: cannot write \"";
  const std::string end = "\": " + reason + "\n";
  if (target.size() <= 64) {
    EXPECT_EQ(run.err, start + target + end) << what;
    return;
  }
  EXPECT_TRUE(run.err.starts_with(start + target.substr(0, 20))) << what << "\n" << run.err;
  EXPECT_TRUE(run.err.ends_with(target.substr(target.size() - 20) + end)) << what << "\n"
                                                                          << run.err;
  EXPECT_NE(run.err.find("..."), std::string::npos) << what << "\n" << run.err;
  EXPECT_LE(run.err.size(), start.size() + 64 + end.size()) << what << "\n" << run.err;
}

struct stat StatOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

mode_t ModeOf(const fs::path& path) {
  return StatOf(path).st_mode & 07777;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// One kind of target. make builds it in dir and gives the name to write to; a non-empty skip
// says why it cannot be built here. check looks at what is left once the tool ended.
struct TargetCase {
  const char* what;
  const char* format;  // --png or --gif
  std::function<std::string(const fs::path& dir, std::string& skip)> make;
  ToolOptions options;
  const char* reason;  // nullptr: written; else the system's reason in the one error line
  std::function<void(const fs::path& dir, const ToolRun& run, const std::string& what)> check;
  const char* size = nullptr;  // when not the format's usual one
};

std::string Name(std::size_t length) {
  return std::string(length, 'n');
}

// The mount point of the file system that holds path, as this process sees the mounts: the
// longest one in /proc/self/mountinfo that path lies under. Empty when none does: in a chroot
// whose / is not a mount point, the mount holding it lies outside the root.
std::string HoldingMount(const fs::path& path) {
  std::ifstream table("/proc/self/mountinfo");
  const std::string where = fs::weakly_canonical(path).string();
  std::string line, best;
  while (std::getline(table, line)) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ...; the kernel writes a space in a name as \040.
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    const bool under = point == "/" || where == point || where.starts_with(point + "/");
    if (under && point.size() > best.size()) best = point;
  }
  return best;
}

// A mount namespace of this process in which what is mounted on dir reaches no other namespace:
// the mount that holds dir is made private here, it alone. Empty, or why it cannot be had.
std::string PrivateMounts(const fs::path& dir) {
  if (unshare(CLONE_NEWNS) != 0) {
    return std::string("no mount namespace here: unshare(CLONE_NEWNS): ") + std::strerror(errno);
  }
  const std::string holder = HoldingMount(dir);
  if (holder.empty()) {
    return "the mount holding " + dir.string() +
           " lies outside this root (a chroot whose / is not a mount point), so it cannot be made "
           "private: mount a tmpfs on " +
           fs::temp_directory_path().string() + " or bind the root onto itself before entering it";
  }
  if (mount(nullptr, holder.c_str(), nullptr, MS_PRIVATE, nullptr) != 0) {
    return "cannot make " + holder + " private in a mount namespace: " + std::strerror(errno);
  }
  return {};
}

// A tiny file system of its own at dir: the tool then runs out of room while it writes. Empty, or
// why it cannot be had.
std::string MountFull(const fs::path& dir, std::size_t room) {
  // Tried once; the reason is kept for every row that asks again.
  static const std::string refused = PrivateMounts(dir);
  if (!refused.empty()) return refused;
  const std::string options = "size=" + std::to_string(room) + ",mode=0755";
  if (mount("huewhirl-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  return {};
}

// An old file, full/out.png, on a tiny file system with every page taken: the old picture has
// one, the filler the other three. The target's name.
std::string OnFullDisk(const fs::path& dir, std::string& skip) {
  fs::create_directory(dir / "full");
  skip = MountFull(dir / "full", 16384);
  if (skip.empty()) {
    WriteText(dir / "full" / "out.png", "old");
    WriteText(dir / "full" / "filler", std::string(3 * 4096, 'f'));
  }
  return (dir / "full" / "out.png").string();
}

// The old file and its second name on a tiny file system with room for the new picture's pages
// and one more: enough for the finished copy, not for the file as well. The target's name.
std::string LinkedOnFullDisk(const fs::path& dir, std::size_t pages, const char* name,
                             std::string& skip) {
  fs::create_directory(dir / "full");
  // The old file's page, two of filler, the new picture's and one to spare.
  skip = MountFull(dir / "full", (pages + 4) * 4096);
  if (skip.empty()) {
    WriteText(dir / "full" / name, "old picture");
    fs::create_hard_link(dir / "full" / name, dir / "full" / "other");
    WriteText(dir / "full" / "filler", std::string(2 * 4096, 'f'));
  }
  return (dir / "full" / name).string();
}

void ExpectLinkedOld(const fs::path& full, const std::string& name, const std::string& what) {
  EXPECT_EQ(ReadText(full / name), "old picture") << what;
  EXPECT_EQ(ReadText(full / "other"), "old picture") << what;
  EXPECT_EQ(StatOf(full / name).st_nlink, 2u) << what;
  EXPECT_EQ(Listing(full), (std::set<std::string>{"filler 8192", name + " 11", "other 11"}))
      << what;
  umount(full.c_str());
}

TEST(SnapshotTargets, EachKindOfTargetIsWrittenWithoutReplacingWhatIsNotARegularFile) {
  ASSERT_GT(Picture().size(), 100u);
  const std::string picture = Picture();
  const std::string gifPicture = PictureOf("--gif");
  ASSERT_GT(gifPicture.size(), 100u);
  const auto written = [&](const fs::path& file, const std::string& what) {
    EXPECT_TRUE(ReadText(file) == picture) << what << ": " << file << " does not hold the picture";
  };
  const auto nothingElse = [](const fs::path& dir, std::set<std::string> expected,
                              const std::string& what) {
    EXPECT_EQ(Listing(dir), expected) << what;
  };
  const std::string size = std::to_string(picture.size());
  std::vector<TargetCase> cases = {
      {"a new file gets a new file's mode",
       "--png",
       [](const fs::path& dir, std::string&) { return (dir / "out.png").string(); },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / "out.png", what);
         EXPECT_EQ(Octal(ModeOf(dir / "out.png")), Octal(NewFileMode())) << what;
         nothingElse(dir, {"out.png " + size}, what);
       }},
      {"an existing file keeps its mode",
       "--png",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "out.png", "old");
         chmod((dir / "out.png").c_str(), 0600);
         return (dir / "out.png").string();
       },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / "out.png", what);
         EXPECT_EQ(Octal(ModeOf(dir / "out.png")), "0600") << what;
         nothingElse(dir, {"out.png " + size}, what);
       }},
      {"a file with a second name is written in place, both names see it",
       "--png",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "out.png", "an old picture, longer than the new one? no, shorter");
         chmod((dir / "out.png").c_str(), 0640);
         fs::create_hard_link(dir / "out.png", dir / "other.png");
         return (dir / "out.png").string();
       },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / "out.png", what);
         written(dir / "other.png", what);
         EXPECT_EQ(StatOf(dir / "out.png").st_nlink, 2u) << what;
         EXPECT_EQ(StatOf(dir / "out.png").st_ino, StatOf(dir / "other.png").st_ino) << what;
         EXPECT_EQ(Octal(ModeOf(dir / "out.png")), "0640") << what;
         nothingElse(dir, {"out.png " + size, "other.png " + size}, what);
       }},
      {"a symbolic link is followed and its target written",
       "--png",
       [](const fs::path& dir, std::string&) {
         fs::create_directory(dir / "real");
         WriteText(dir / "real" / "pic.png", "old");
         chmod((dir / "real" / "pic.png").c_str(), 0604);
         fs::create_symlink("real/pic.png", dir / "link.png");
         return (dir / "link.png").string();
       },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / "real" / "pic.png", what);
         EXPECT_EQ(Octal(ModeOf(dir / "real" / "pic.png")), "0604") << what;
         nothingElse(dir, {"link.png -> real/pic.png", "real/", "real/pic.png " + size}, what);
       }},
      {"a link to a name not made yet makes its target",
       "--png",
       [](const fs::path& dir, std::string&) {
         fs::create_symlink("new.png", dir / "link.png");
         return (dir / "link.png").string();
       },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / "new.png", what);
         nothingElse(dir, {"link.png -> new.png", "new.png " + size}, what);
       }},
      {"a device node is written to, not replaced",
       "--png",
       [](const fs::path& dir, std::string& skip) {
         if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           skip = std::string("mknod is not allowed here: ") + std::strerror(errno);
         }
         return (dir / "null").string();
       },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         const struct stat node = StatOf(dir / "null");
         EXPECT_TRUE(S_ISCHR(node.st_mode)) << what << ": mode " << Octal(node.st_mode);
         EXPECT_EQ(node.st_rdev, makedev(1, 3)) << what;
         nothingElse(dir, {"null"}, what);
       }},
      {"- is standard output", "--png",
       [](const fs::path&, std::string&) { return std::string("-"); }, ToolOptions{}.Piped(),
       nullptr,
       [&](const fs::path& dir, const ToolRun& run, const std::string& what) {
         EXPECT_TRUE(run.out == picture) << what << ": " << run.out.size() << " bytes on stdout";
         nothingElse(dir, {}, what);
       }},
      {"/dev/stdout is standard output, a pipe, for a user who may not write /dev", "--png",
       [](const fs::path&, std::string&) { return std::string("/dev/stdout"); },
       ToolOptions{}.Piped().Unprivileged(), nullptr,
       [&](const fs::path&, const ToolRun& run, const std::string& what) {
         EXPECT_TRUE(run.out == picture) << what << ": " << run.out.size() << " bytes on stdout";
         EXPECT_TRUE(fs::is_symlink("/dev/stdout")) << what << ": /dev/stdout was replaced";
       }},
      {"/dev/stdout is standard output, a file", "--png",
       [](const fs::path&, std::string&) { return std::string("/dev/stdout"); },
       ToolOptions{}.Unprivileged(), nullptr,
       [&](const fs::path&, const ToolRun& run, const std::string& what) {
         EXPECT_TRUE(run.out == picture) << what << ": " << run.out.size() << " bytes on stdout";
       }},
      {"a name of 255 bytes, the longest there is",
       "--png",
       [](const fs::path& dir, std::string&) { return (dir / Name(255)).string(); },
       {},
       nullptr,
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         written(dir / Name(255), what);
         nothingElse(dir, {Name(255) + " " + size}, what);
       }},
      {"a name of 256 bytes",
       "--png",
       [](const fs::path& dir, std::string&) { return (dir / Name(256)).string(); },
       {},
       "File name too long",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         nothingElse(dir, {}, what);
       }},
      {"a directory",
       "--png",
       [](const fs::path& dir, std::string&) {
         fs::create_directory(dir / "sub");
         return (dir / "sub").string();
       },
       {},
       "Is a directory",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         nothingElse(dir, {"sub/"}, what);
       }},
      {"a file in a directory the user may not write", "--png",
       [](const fs::path& dir, std::string&) {
         fs::create_directory(dir / "locked");
         WriteText(dir / "locked" / "out.png", "old");
         chmod((dir / "locked").c_str(), 0555);
         return (dir / "locked" / "out.png").string();
       },
       ToolOptions{}.NoOverride(), "Permission denied",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         nothingElse(dir, {"locked/", "locked/out.png 3"}, what);
       }},
      {"a full device", "--png",
       [](const fs::path&, std::string&) { return std::string("/dev/full"); },
       ToolOptions{}.Unprivileged(), "No space left on device",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_TRUE(S_ISCHR(StatOf("/dev/full").st_mode)) << what << ": /dev/full was replaced";
         nothingElse(dir, {}, what);
       }},
      {"a file larger than the user may write", "--png",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "out.png", "old");
         return (dir / "out.png").string();
       },
       ToolOptions{}.FileSizeLimit(300), "File too large",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "out.png"), "old") << what;
         nothingElse(dir, {"out.png 3"}, what);
       }},
      {"a GIF to a full device", "--gif",
       [](const fs::path&, std::string&) { return std::string("/dev/full"); },
       ToolOptions{}.Unprivileged(), "No space left on device",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         nothingElse(dir, {}, what);
       }},
      {"a GIF larger than the user may write", "--gif",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "out.gif", "old");
         return (dir / "out.gif").string();
       },
       ToolOptions{}.FileSizeLimit(300), "File too large",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "out.gif"), "old") << what;
         nothingElse(dir, {"out.gif 3"}, what);
       }},
      {"a full file system",
       "--png",
       [](const fs::path& dir, std::string& skip) { return OnFullDisk(dir, skip); },
       {},
       "No space left on device",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "full" / "out.png"), "old") << what;
         EXPECT_EQ(Listing(dir / "full").size(), 2u) << what;
         umount((dir / "full").c_str());
       }},
      {"a larger GIF over a small one with a backup name, on an 800 KiB file system",
       "--gif",
       [&](const fs::path& dir, std::string& skip) {
         fs::create_directory(dir / "full");
         skip = MountFull(dir / "full", 800 * 1024);
         if (skip.empty()) {
           const ToolRun first =
               RunTool(Arguments("--gif", (dir / "full" / "loop.gif").string(), "40x40"));
           if (first.status != 0) skip = "the first GIF failed: " + first.err;
           fs::create_hard_link(dir / "full" / "loop.gif", dir / "full" / "backup.gif");
           WriteText(dir / "old-loop.gif", ReadText(dir / "full" / "loop.gif"));
         }
         return (dir / "full" / "loop.gif").string();
       },
       {},
       "No space left on device",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         const std::string old = ReadText(dir / "old-loop.gif");
         EXPECT_GT(old.size(), 1000u) << what;
         EXPECT_TRUE(ReadText(dir / "full" / "loop.gif") == old) << what << ": loop.gif changed";
         EXPECT_TRUE(ReadText(dir / "full" / "backup.gif") == old) << what << ": backup changed";
         const auto size = std::to_string(old.size());
         EXPECT_EQ(Listing(dir / "full"),
                   (std::set<std::string>{"backup.gif " + size, "loop.gif " + size}))
             << what;
         umount((dir / "full").c_str());
       },
       "80x80"},
      {"a file with a second name larger than the user may write", "--png",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "out.png", "old");
         fs::create_hard_link(dir / "out.png", dir / "other.png");
         return (dir / "out.png").string();
       },
       ToolOptions{}.FileSizeLimit(300), "File too large",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "out.png"), "old") << what;
         EXPECT_EQ(ReadText(dir / "other.png"), "old") << what;
         nothingElse(dir, {"out.png 3", "other.png 3"}, what);
       }},
      {"a symbolic link to a file on a full file system",
       "--png",
       [](const fs::path& dir, std::string& skip) {
         OnFullDisk(dir, skip);
         fs::create_symlink("full/out.png", dir / "link.png");
         return (dir / "link.png").string();
       },
       {},
       "No space left on device",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "full" / "out.png"), "old") << what;
         EXPECT_EQ(Listing(dir / "full").size(), 2u) << what;
         EXPECT_EQ(fs::read_symlink(dir / "link.png"), "full/out.png") << what;
         umount((dir / "full").c_str());
       }},
      // Renaming over a file needs only the directory's permission; the shell's redirection
      // refuses a file the user may not write, and so does the tool.
      {"a read-only file of another user's in a directory anyone may write", "--png",
       [](const fs::path& dir, std::string& skip) {
         if (geteuid() != 0) skip = "only root can give a file to another user";
         chmod(dir.c_str(), 0755);
         fs::create_directory(dir / "shared");
         chmod((dir / "shared").c_str(), 0777);
         WriteText(dir / "shared" / "theirs.png", "theirs");
         chmod((dir / "shared" / "theirs.png").c_str(), 0644);
         return (dir / "shared" / "theirs.png").string();
       },
       ToolOptions{}.Unprivileged(), "Permission denied",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "shared" / "theirs.png"), "theirs") << what;
         EXPECT_EQ(StatOf(dir / "shared" / "theirs.png").st_uid, 0u) << what;
         nothingElse(dir, {"shared/", "shared/theirs.png 6"}, what);
       }},
      {"a read-only file of one's own", "--png",
       [](const fs::path& dir, std::string&) {
         WriteText(dir / "mine.png", "mine");
         chmod((dir / "mine.png").c_str(), 0444);
         return (dir / "mine.png").string();
       },
       ToolOptions{}.NoOverride(), "Permission denied",
       [&](const fs::path& dir, const ToolRun&, const std::string& what) {
         EXPECT_EQ(ReadText(dir / "mine.png"), "mine") << what;
         EXPECT_EQ(Octal(ModeOf(dir / "mine.png")), "0444") << what;
         nothingElse(dir, {"mine.png 4"}, what);
       }},
  };
  // A file with a second name is written over in place: room for the new picture must be there
  // twice, for the finished copy and in the file, before its first byte changes.
  struct Linked {
    const char* what;
    const char* format;
    const std::string* picture;
    const char* name;
  };
  for (const Linked& linked :
       {Linked{"a file with a second name on a file system with room for one copy", "--png",
               &picture, "out.png"},
        Linked{"a GIF with a second name on a file system with room for one copy", "--gif",
               &gifPicture, "out.gif"}}) {
    const std::size_t pages = Pages(linked.picture->size());
    const char* name = linked.name;
    cases.push_back({linked.what,
                     linked.format,
                     [pages, name](const fs::path& dir, std::string& skip) {
                       return LinkedOnFullDisk(dir, pages, name, skip);
                     },
                     {},
                     "No space left on device",
                     [name](const fs::path& dir, const ToolRun&, const std::string& what) {
                       ExpectLinkedOld(dir / "full", name, what);
                     }});
  }
  for (const auto& c : cases) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    std::string skip;
    const std::string target = c.make(dir.path(), skip);
    if (!skip.empty()) {
      testing_support::SkipCase(std::string("row \"") + c.what + "\"", skip);
      continue;
    }
    ToolOptions options = c.options;
    options.directory = dir.path();
    const ToolRun run = RunTool(Arguments(c.format, target, c.size), options);
    const std::string what = std::string(c.what) + " (" + target.substr(0, 60) + ")";
    if (c.reason == nullptr) {
      EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
      EXPECT_EQ(run.err, "") << what;
    } else {
      ExpectCannotWrite(run, target, c.reason, what);
    }
    c.check(dir.path(), run, what);
  }
}

// A FIFO is written through, not replaced: a reader at its other end gets the picture.
TEST(SnapshotTargets, AFifoIsWrittenThroughToItsReader) {
  Scratch dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path fifo = dir.path() / "pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reading end is open first, so that the tool's open never waits, and whatever the tool
  // does the reader ends with it.
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  std::atomic<bool> toolEnded{false};
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (bool last = false; !last;) {
      last = toolEnded.load();
      for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
      }
      if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const ToolRun run = RunTool(Arguments("--png", fifo.string()));
  toolEnded = true;
  reader.join();
  close(readEnd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode)) << "the FIFO was replaced";
  EXPECT_TRUE(received == Picture()) << received.size() << " bytes through the FIFO";
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"pipe.png"});
}

// Whether the tool has bytes in a file of its own in dir: one with a hidden name there, or one
// of its open files made there without a name (a copy to be written over a file's other names).
bool WritesBeside(pid_t pid, const fs::path& dir) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    const auto size = entry.file_size(ignored);
    if (entry.path().filename().string().starts_with(".") && !ignored && size > 0) return true;
  }
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(fds, ignored)) {
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    struct stat status {};
    if (target.starts_with((dir / ".").string()) && target.ends_with(" (deleted)") &&
        stat(entry.path().c_str(), &status) == 0 && status.st_size > 0) {
      return true;
    }
  }
  return false;
}

// The directory made read-only while the picture is made (a user's chmod, a file system
// remounted): a new file cannot take its name, and the unfinished one that cannot be removed is
// named in the one line; a file with a second name is still written over in place, and nothing
// is left beside it.
TEST(SnapshotTargets, ADirectoryMadeReadOnlyMidWayLeavesNoFileUnsaid) {
  for (const bool linked : {false, true}) {
    const std::string what = linked ? "a file with a second name" : "an old file";
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path ro = dir.path() / "ro";
    fs::create_directory(ro);
    const fs::path target = ro / "pic.png";
    WriteText(target, "old picture");
    if (linked) fs::create_hard_link(target, ro / "other.png");
    // Long enough to make on one processor that the change comes before the end; root may not
    // override modes.
    ToolProcess tool({"--size", "12000x12000", "--png", target.string(), "--progress"},
                     ToolOptions{}.NoOverride().Err(testing_support::ErrTo::Pipe).Cpus(1));
    ASSERT_TRUE(tool.WaitForErr(
        [](const std::string& err) { return err.find("drawing the figure") != std::string::npos; },
        std::chrono::seconds(60)))
        << what;
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    const ToolRun run = tool.Wait();
    chmod(ro.c_str(), 0755);
    // What follows the progress line, ended by a newline before anything else.
    const std::string said = run.err.substr(run.err.find('\n') + 1);
    const std::set<std::string> listing = Listing(ro);
    if (linked) {
      EXPECT_EQ(run.status, 0) << what << "\n" << said;
      EXPECT_EQ(said, "") << what;
      const std::string picture = ReadText(target);
      EXPECT_TRUE(picture.starts_with("\x89PNG")) << what;
      EXPECT_TRUE(ReadText(ro / "other.png") == picture) << what;
      const std::string size = std::to_string(picture.size());
      EXPECT_EQ(listing, (std::set<std::string>{"other.png " + size, "pic.png " + size})) << what;
      continue;
    }
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(ReadText(target), "old picture") << what;
    std::string left;
    for (const std::string& entry : listing) {
      if (entry.starts_with(".pic.png.")) left = entry.substr(0, entry.find(' '));
    }
    ASSERT_FALSE(left.empty()) << what << ": " << testing::PrintToString(listing);
    EXPECT_EQ(said, "huewhirl-snapshot: cannot write \"" + target.string() +
                        "\": Permission denied; the unfinished \"" + (ro / left).string() +
                        "\" is left: Permission denied\n")
        << what;
  }
}

// SIGINT, SIGTERM and SIGHUP while a long picture is being written, to a new file, over an old
// one and over one with a second name: the unfinished file goes, what was there stays, and the
// tool ends by that signal (status 128 + signal to a shell).
TEST(SnapshotTargets, AnInterruptionRemovesTheUnfinishedFileAndEndsByTheSignal) {
  struct Target {
    const char* what;
    std::set<std::string> names;  // of the old file, "old" in each; none for a new file
  };
  const std::vector<Target> targets = {{"a new file", {}},
                                       {"an old file", {"k.png"}},
                                       {"a file with two names", {"k.png", "o.png"}}};
  for (const Target& target : targets) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = std::string(target.what) + ", signal " + strsignal(signal);
      Scratch dir;
      ASSERT_FALSE(dir.path().empty());
      std::set<std::string> before;
      for (const std::string& name : target.names) {
        if (name == *target.names.begin()) {
          WriteText(dir.path() / name, "old");
        } else {
          fs::create_hard_link(dir.path() / *target.names.begin(), dir.path() / name);
        }
        before.insert(name + " 3");
      }
      // Long enough to encode on one processor that the signal comes while the file is written.
      ToolProcess tool({"--size", "12000x12000", "--png", (dir.path() / "k.png").string()},
                       ToolOptions{}.Cpus(1));
      bool writing = false;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!writing && std::chrono::steady_clock::now() < deadline) {
        writing = WritesBeside(tool.pid(), dir.path());
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(writing) << what << ": no file was being written: "
                           << testing::PrintToString(Listing(dir.path()));
      ASSERT_EQ(kill(tool.pid(), signal), 0);
      const ToolRun run = tool.Wait();
      EXPECT_EQ(run.signal, signal) << what << ": exit status " << run.status << "\n" << run.err;
      for (const std::string& name : target.names) {
        EXPECT_EQ(ReadText(dir.path() / name), "old") << what << ": " << name;
      }
      EXPECT_EQ(Listing(dir.path()), before) << what;
    }
  }
}

}  // namespace
