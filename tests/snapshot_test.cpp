// huewhirl-snapshot as its users run it: a separate process, its exit status, its stderr, the
// files it leaves, and the pictures decoded again with libpng and giflib.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared.h"
#include "figure/drawing_pass.h"
#include "figure_model.h"
#include "graphics/surface.h"
#include "harness/memory_device.h"
#include "palette/color_ring.h"
#include "palette/cycler.h"
#include "platform/graphics.h"
#include "platform/kernel.h"
#include "ring.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Listing;
using testing_support::ReadText;
using testing_support::RunTool;
using testing_support::Scratch;
using testing_support::ToolOptions;
using testing_support::ToolRun;
using testing_support::WriteText;

// An argument list such as {"--size", "640"} becomes "--size 640". The result goes into failure
// messages and is not run, so nothing in it is quoted.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// One line, our own, ending in a newline.
void ExpectOneErrorLine(const ToolRun& run, const std::string& fragment, const std::string& what) {
  // These are EXPECTs rather than ASSERTs, so one bad run reports its status, its text and its
  // stray output together.
  EXPECT_EQ(run.status, 2) << what << "\n" << run.err;
  // One newline in total, together with a newline at the end, means the message has no line break
  // inside it. That is what catches an argument echoed back without escaping.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << "\n" << run.err;
  EXPECT_TRUE(run.err.ends_with("\n")) << what;
  EXPECT_TRUE(run.err.starts_with("huewhirl-snapshot: ")) << what << "\n" << run.err;
  EXPECT_NE(run.err.find(fragment), std::string::npos) << what << "\n" << run.err;
  EXPECT_EQ(run.out, "") << what;
}

// FNV-1a, 64 bits, as hex.
std::string Hash(const std::vector<BYTE>& bytes) {
  // The start value is the hash of empty input. XOR before multiply is what makes this FNV-1a
  // rather than FNV-1, and the product wraps modulo 2^64 because the type is unsigned. Changing
  // any of this invalidates the hashes pinned in the PNG test.
  unsigned long long hash = 14695981039346656037ull;
  for (BYTE b : bytes) hash = (hash ^ b) * 1099511628211ull;
  // Sixteen hex digits and the terminating null. The format pads with zeros, so a small hash still
  // has the width of the pinned strings.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", hash);
  return text;
}

// A default Rgb is 0x0 with no pels. ReadPng returns that when decoding fails, so the size check
// that follows reports the failure.
struct Rgb {
  LONG width = 0;
  LONG height = 0;
  std::vector<BYTE> pels;  // red, green, blue; top row first
};

// Written the way --size takes it, so a decoded picture can be compared with the argument that
// asked for it.
std::string SizeOf(const Rgb& rgb) {
  return std::to_string(rgb.width) + "x" + std::to_string(rgb.height);
}

// Decodes a PNG to RGB, and says on the way how it is stored.
Rgb ReadPng(const fs::path& path, std::string& storage) {
  const std::string bytes = ReadText(path);
  // IHDR is always the first chunk: bit depth and colour type follow width and height.
  if (bytes.size() > 25) {
    // The offsets are 8 bytes of signature, 4 of chunk length, 4 of chunk type, then 4 each of
    // width and height: 24 for depth, 25 for colour type. They are read from the raw file because
    // libpng converts to the format requested below, which would hide a palette or 16-bit file.
    // The casts make to_string print a number from 0 to 255.
    storage = "depth " + std::to_string(static_cast<BYTE>(bytes[24])) + " type " +
              std::to_string(static_cast<BYTE>(bytes[25]));
  }
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgb rgb;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return rgb;
  // The format has to be set between the two read calls: it selects the conversion, and
  // PNG_IMAGE_SIZE depends on it. RGB gives three bytes a pel.
  image.format = PNG_FORMAT_RGB;
  std::vector<BYTE> pels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, top row first, which is the layout Expected
  // builds. Size and pels are handed over only on success, so a half-decoded picture is not
  // returned.
  if (png_image_finish_read(&image, nullptr, pels.data(), 0, nullptr)) {
    rgb.width = static_cast<LONG>(image.width);
    rgb.height = static_cast<LONG>(image.height);
    rgb.pels = std::move(pels);
  }
  png_image_free(&image);
  return rgb;
}

using testing_support::FigureIndices;

// What index i shows after the ring turned ticks times: each tick index k takes the colour
// index k + RING_STEP had; indices beyond the ring show the window colour.
std::array<ULONG, 256> ExpectedLookup(unsigned long long ticks) {
  ULONG ring[255];
  const LONG count = BuildColorRing(ring);
  // The remainder is taken before multiplying so that a huge tick count cannot overflow the
  // product. With an imagined ring of 10 colours and a step of 3, 12 ticks give 12 % 10 = 2, then
  // a shift of 6: index 0 shows colour 6 and index 5 shows colour (5 + 6) % 10 = 1.
  const auto shift = static_cast<LONG>((RING_STEP * (ticks % count)) % count);
  std::array<ULONG, 256> lookup;
  // Filled first, then overwritten from 0 to count - 1, so the entries past the ring keep the
  // window colour.
  lookup.fill(platform::graphics::kWindowColorRgb);
  // The mask drops the top byte, leaving 0xRRGGBB. The large GIF test compares these values with
  // colours packed from three bytes and relies on that byte being zero.
  for (LONG i = 0; i < count; ++i) lookup[i] = ring[(i + shift) % count] & 0xFFFFFF;
  return lookup;
}

// Works out the picture without running the tool: the figure's index for each pel, looked up in
// the ring's colours after the given ticks. Decoded PNGs and GIF frames are both compared with it,
// byte for byte.
Rgb Expected(LONG width, LONG height, unsigned long long ticks) {
  const std::array<ULONG, 256> lookup = ExpectedLookup(ticks);
  Rgb rgb{width, height, {}};
  for (BYTE index : FigureIndices(width, height)) {
    // The cast keeps the low eight bits after the shift, so a colour of 0x102030 is stored as
    // 0x10, 0x20, 0x30, in libpng's RGB order.
    rgb.pels.push_back(static_cast<BYTE>(lookup[index] >> 16));
    rgb.pels.push_back(static_cast<BYTE>(lookup[index] >> 8));
    rgb.pels.push_back(static_cast<BYTE>(lookup[index]));
  }
  return rgb;
}

// Bad arguments, each refused before the program starts, leaving the directory as it was.
struct BadArguments {
  // Names the case in failure messages; it is not passed to the tool.
  const char* what;
  std::vector<std::string> args;  // "@" at the start stands for the case's directory
  std::string fragment;           // part of the one line on stderr
};

TEST(SnapshotArguments, EachBadArgumentExitsTwoWithOneLineAndLeavesNoFile) {
  const std::vector<BadArguments> cases = {
      {"no arguments", {}, "missing"},
      {"no size", {"--ticks", "0", "--png", "@/out.png"}, "missing --size"},
      {"size without height", {"--size", "640", "--png", "@/out.png"}, "invalid size \"640\""},
      {"size with empty height", {"--size", "640x", "--png", "@/out.png"}, "invalid size"},
      {"size with empty width", {"--size", "x480", "--png", "@/out.png"}, "invalid size"},
      {"three sides", {"--size", "6x4x2", "--png", "@/out.png"}, "invalid size"},
      {"size in words", {"--size", "axb", "--png", "@/out.png"}, "invalid size"},
      {"size with a space", {"--size", "64 x48", "--png", "@/out.png"}, "invalid size"},
      {"empty size", {"--size", "", "--png", "@/out.png"}, "invalid size"},
      {"negative width", {"--size", "-5x5", "--png", "@/out.png"}, "invalid size"},
      {"signed width", {"--size", "+5x5", "--png", "@/out.png"}, "invalid size"},
      {"zero width", {"--size", "0x5", "--png", "@/out.png"}, "must be 1 to 65535"},
      {"zero height", {"--size", "5x0", "--png", "@/out.png"}, "must be 1 to 65535"},
      {"width past 16 bits", {"--size", "65536x10", "--png", "@/out.png"}, "must be 1 to 65535"},
      {"height past 16 bits", {"--size", "10x65536", "--png", "@/out.png"}, "must be 1 to 65535"},
      {"width past 64 bits",
       {"--size", "99999999999999999999999x1", "--png", "@/out.png"},
       "must be 1 to 65535"},
      {"negative ticks", {"--size", "8x8", "--ticks", "-1", "--png", "@/out.png"}, "tick count"},
      {"fractional ticks",
       {"--size", "8x8", "--ticks", "1.5", "--png", "@/out.png"},
       "tick count \"1.5\""},
      {"ticks in words", {"--size", "8x8", "--ticks", "one", "--png", "@/out.png"}, "tick count"},
      {"empty ticks", {"--size", "8x8", "--ticks", "", "--png", "@/out.png"}, "tick count"},
      {"unknown option", {"--size", "8x8", "--colour", "--png", "@/out.png"}, "unknown option"},
      {"stray argument", {"--size", "8x8", "extra", "--png", "@/out.png"}, "unexpected argument"},
      {"no output", {"--size", "8x8", "--ticks", "3"}, "missing output"},
      {"png without its file", {"--size", "8x8", "--png"}, "needs a value"},
      {"png with an empty name", {"--size", "8x8", "--png", ""}, "needs a file name"},
      {"both outputs", {"--size", "8x8", "--png", "@/out.png", "--gif", "@/out.gif"}, "only one"},
      {"ticks with gif", {"--size", "8x8", "--ticks", "2", "--gif", "@/out.gif"}, "--ticks"},
      {"progress and quiet",
       {"--size", "8x8", "--progress", "--png", "@/out.png", "--quiet"},
       "only one of --progress and --quiet"},
      {"progress with a value",
       {"--size", "8x8", "--progress", "yes", "--png", "@/out.png"},
       "unexpected argument \"yes\""},
      {"size twice", {"--size", "8x8", "--size", "9x9", "--png", "@/out.png"}, "more than once"},
      {"file in a missing directory",
       {"--size", "8x8", "--png", "@/missing/out.png"},
       "cannot write"},
      {"file that is a directory", {"--size", "8x8", "--png", "@/sub"}, "cannot write"},
      {"gif that is a directory", {"--size", "8x8", "--gif", "@/sub/"}, "cannot write"},
      // Arguments come back quoted: escaped, shortened, on the one line.
      {"a newline in an option",
       {"--size", "8x8", "--col\nour", "--png", "@/out.png"},
       "unknown option \"--col\\nour\""},
      {"a terminal's escape in a size",
       {"--size", "\x1b[2J8x8", "--png", "@/out.png"},
       "invalid size \"\\x1B[2J8x8\""},
      {"a C1 control in a size",
       {"--size",
        "8\xc2\x9b"
        "8",
        "--png", "@/out.png"},
       "\"8\\u009B8\""},
      {"a size of 100 KB",
       {"--size", std::string(50000, '1') + "x" + std::string(50000, '2'), "--png", "@/out.png"},
       "invalid size \"" + std::string(30, '1') + "..." + std::string(30, '2') + "\""},
      {"a file name of 100 KB with a newline",
       {"--size", "8x8", "--png", "@/" + std::string(50000, 'a') + "\n" + std::string(50000, 'b')},
       "..." + std::string(30, 'b') + "\": File name too long"},
      {"bytes that are not UTF-8",
       {"--size", "\xff\xfe", "--png", "@/out.png"},
       "invalid size \"\\xFF\\xFE\""},
      {"a long name cut at a character, not inside it",
       {"--size", "8x8", "--png", std::string(29, 'a') + "\xc3\xa9" + std::string(40, 'z') + "/x"},
       "\"" + std::string(29, 'a') + "..."},
  };
  for (const auto& c : cases) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    fs::create_directory(dir.path() / "sub");
    WriteText(dir.path() / "sub" / "kept", "kept");
    std::vector<std::string> args = c.args;
    for (auto& arg : args) {
      if (arg.starts_with("@")) arg = dir.path().string() + arg.substr(1);
    }
    const auto before = Listing(dir.path());
    const ToolRun run = RunTool(args);
    const std::string what = std::string(c.what) + ": " + Joined(c.args).substr(0, 200);
    ExpectOneErrorLine(run, c.fragment, what);
    // However long the arguments, a line to read.
    EXPECT_LE(run.err.size(), 200u) << what;
    EXPECT_EQ(Listing(dir.path()), before) << what;
  }
}

TEST(SnapshotArguments, HelpPrintsUsageOnStdoutAndExitsZero) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"-h"},
      {"--size", "8x8", "-h", "--png", "x.png"},
      {"--size", "0x0", "--help"},
      {"--help", "--gif"},
  };
  for (const auto& args : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << Joined(args);
    EXPECT_TRUE(run.out.starts_with("Usage: huewhirl-snapshot --size WIDTHxHEIGHT"))
        << Joined(args) << "\n"
        << run.out;
    for (const char* option : {"--gif FILE", "--progress", "--quiet"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << Joined(args) << ": " << option;
    }
    // The ring's period and the tick as the program's code has them, every mark filled in.
    const std::string period = std::to_string(testing_support::RingPeriod());
    EXPECT_NE(run.out.find("it repeats every " + period + ")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the whole " + period + "-tick loop"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(CYCLE_TICK_MS) + " ms a frame"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find('{'), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << Joined(args);
  }
}

TEST(SnapshotArguments, VersionPrintsTheNameAndVersionOnStdoutAndExitsZero) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"--size", "0x0", "--version"}}) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << Joined(args);
    EXPECT_EQ(run.out, "huewhirl-snapshot " HUEWHIRL_VERSION "\n") << Joined(args);
    EXPECT_EQ(run.err, "") << Joined(args);
  }
}

using testing_support::kSanitized;

// The picture's header: its width and height, or nothing when it is neither PNG nor GIF.
std::string HeaderSize(const std::string& bytes) {
  // PNG stores numbers with the high byte first: 00 00 02 80 is 2 * 256 + 128 = 640. Going through
  // BYTE keeps a byte of 0x80 or more from being sign-extended.
  auto be = [&](std::size_t at) {
    return (static_cast<BYTE>(bytes[at]) << 24) | (static_cast<BYTE>(bytes[at + 1]) << 16) |
           (static_cast<BYTE>(bytes[at + 2]) << 8) | static_cast<BYTE>(bytes[at + 3]);
  };
  // GIF stores 16-bit numbers with the low byte first, so 80 02 is 640.
  auto le = [&](std::size_t at) {
    return static_cast<BYTE>(bytes[at]) | (static_cast<BYTE>(bytes[at + 1]) << 8);
  };
  // The width follows 8 bytes of signature, 4 of length and 4 of chunk type, at 16, with the
  // height at 20. The size check keeps the reads, which end at byte 23, inside the string.
  if (bytes.size() > 24 && bytes.starts_with("\x89PNG\r\n\x1a\n")) {
    return std::to_string(be(16)) + "x" + std::to_string(be(20));
  }
  // The screen size directly follows the six-byte signature: width at 6, height at 8.
  if (bytes.size() > 10 && bytes.starts_with("GIF89a")) {
    return std::to_string(le(6)) + "x" + std::to_string(le(8));
  }
  return "no picture";
}

// Under a small address-space limit every size, from the least to the largest, gives either the
// picture or the one line naming the size and the bytes it needs: never a signal, never half a
// file, and the old picture kept. A limit where the largest picture fitting needs about as much
// as the limit leaves, so that sizes on both sides of it are tried.
TEST(SnapshotArguments, UnderASmallAddressSpaceEachSizeGivesThePictureOrOneLine) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  struct Case {
    const char* format;
    const char* size;
    bool piped;  // a GIF to a pipe keeps its compressed indices in memory
  };
  const std::vector<Case> cases = {
      {"--png", "1x1", false},         {"--png", "640x480", false},
      {"--png", "65535x1", false},     {"--png", "1x65535", false},
      {"--png", "4000x4000", false},   {"--png", "11000x11000", false},
      {"--png", "13000x13000", false}, {"--png", "14000x14000", false},
      {"--png", "16000x16000", false}, {"--png", "40000x40000", false},
      {"--png", "65535x65535", false}, {"--gif", "1x1", false},
      {"--gif", "2000x2000", false},   {"--gif", "9000x9000", true},
      {"--gif", "16000x16000", false}, {"--gif", "65535x65535", false},
      {"--gif", "65535x65535", true},
  };
  std::map<std::string, bool> written;
  for (const Case& c : cases) {
    const std::string what = std::string(c.format) + " " + c.size + (c.piped ? " to a pipe" : "");
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "out";
    WriteText(file, "old picture");
    ToolRun run = RunTool(
        {"--size", c.size, c.format, c.piped ? "-" : file.string()},
        c.piped ? ToolOptions{}.AddressLimit(kLimit).Piped() : ToolOptions{}.AddressLimit(kLimit));
    EXPECT_EQ(run.signal, 0) << what << "\n" << run.err;
    written[what] = run.status == 0;
    if (run.status == 0) {
      EXPECT_EQ(run.err, "") << what;
      const std::string picture = c.piped ? run.out : ReadText(file);
      EXPECT_EQ(HeaderSize(picture), c.size) << what;
      if (!c.piped) {
        EXPECT_EQ(Listing(dir.path()),
                  std::set<std::string>{"out " + std::to_string(picture.size())})
            << what;
      }
      continue;
    }
    if (c.piped) run.out.clear();  // nothing was written, or the start of the picture
    const std::string line = std::string("cannot allocate a ") + c.size + " picture: it needs ";
    ExpectOneErrorLine(run, line, what);
    // The bytes named are at least the program's surface, one a pel.
    const auto w = std::stoull(c.size), h = std::stoull(std::strchr(c.size, 'x') + 1);
    const auto at = run.err.find(line);
    if (at != std::string::npos) {
      EXPECT_GE(std::stoull(run.err.substr(at + line.size())), w * h) << what << "\n" << run.err;
    }
    // A surface past the limit is refused before the program starts, the limit named: the same
    // first words from the out-of-memory handler would mean the check let it through.
    if (w * h >= kLimit) {
      EXPECT_NE(run.err.find(", and the address-space limit (ulimit -v) leaves it "),
                std::string::npos)
          << what << "\n"
          << run.err;
    }
    EXPECT_EQ(ReadText(file), "old picture") << what;
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"out 11"}) << what;
  }
  // Both sides of the limit were tried.
  EXPECT_TRUE(written["--png 1x1"] && written["--png 11000x11000"] && written["--gif 2000x2000"]);
  EXPECT_FALSE(written["--png 16000x16000"] || written["--png 65535x65535"] ||
               written["--gif 65535x65535 to a pipe"]);
}

// Pinned: FNV-1a of the decoded RGB, checked by looking at the pictures once.
struct PngCase {
  LONG width;
  LONG height;
  // Text rather than a number, so that a case can ask for more ticks than 64 bits hold.
  std::string ticks;
  const char* hash;
};

TEST(SnapshotPng, PicturesShowTheDrawnFigureAtTheColourStateAskedFor) {
  const LONG period = testing_support::RingPeriod();
  const std::string loop = std::to_string(period);  // ticks that bring the ring back
  const std::vector<PngCase> cases = {
      {300, 200, "0", "6abb18b5e80aa899"},
      {300, 200, "1", "6e44f02c257ec367"},
      {300, 200, loop, "6abb18b5e80aa899"},
      {64, 48, "5", "5c8f10aca2044c9b"},
      {1, 1, "0", "8257ba1a7f3e7c53"},
      {40, 300, "100000000000000000000000000001", "a98c6befea39dc8d"},
  };
  const mode_t mask = umask(0);
  umask(mask);
  std::map<std::string, std::string> hashes;
  for (const auto& c : cases) {
    Scratch dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "out.png";
    WriteText(file, "an older picture");  // replaced whole
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string what = size + " ticks " + c.ticks;
    const ToolRun run = RunTool({"--ticks", c.ticks, "--png", file.string(), "--size", size});
    EXPECT_EQ(run.status, 0) << what << "\n" << run.err;
    EXPECT_EQ(run.err, "") << what;
    std::string storage;
    const Rgb picture = ReadPng(file, storage);
    EXPECT_EQ(storage, "depth 8 type 3") << what;  // 8-bit indices into a palette
    EXPECT_EQ(SizeOf(picture), size) << what;
    EXPECT_EQ(Hash(picture.pels), c.hash) << what;
    // The ring's state depends only on the count modulo the period, however long the number.
    unsigned long long ticks = 0;
    for (char digit : c.ticks) ticks = (ticks * 10 + (digit - '0')) % period;
    EXPECT_TRUE(picture.pels == Expected(c.width, c.height, ticks).pels) << what;
    EXPECT_EQ(Listing(dir.path()),
              std::set<std::string>{"out.png " + std::to_string(fs::file_size(file))})
        << what;
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << what;
    hashes[what] = Hash(picture.pels);
  }
  EXPECT_EQ(hashes["300x200 ticks 0"], hashes["300x200 ticks " + loop]);
  EXPECT_NE(hashes["300x200 ticks 0"], hashes["300x200 ticks 1"]);
}

// Large pictures are compressed on every processor the tool may use: the file is the same on one
// as on all of them, and exact.
TEST(SnapshotPng, TheFileIsTheSameOnOneProcessorAsOnAll) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const unsigned all = static_cast<unsigned>(CPU_COUNT(&allowed));
  if (all < 2) {
    testing_support::SkipCase("one processor against all", "this process may use only one");
    return;
  }
  constexpr LONG kWidth = 1500, kHeight = 1400;  // many pieces of rows
  std::map<unsigned, std::string> files;
  for (unsigned cpus : {1u, 2u, all}) {
    Scratch dir;
    const fs::path file = dir.path() / "out.png";
    const ToolRun run = RunTool({"--size", "1500x1400", "--ticks", "9", "--png", file.string()},
                                ToolOptions{}.Cpus(cpus));
    ASSERT_EQ(run.status, 0) << cpus << " processors\n" << run.err;
    files[cpus] = ReadText(file);
    std::string storage;
    EXPECT_TRUE(ReadPng(file, storage).pels == Expected(kWidth, kHeight, 9).pels)
        << cpus << " processors";
  }
  EXPECT_TRUE(files[1] == files[2]) << files[1].size() << " and " << files[2].size() << " bytes";
  EXPECT_TRUE(files[1] == files[all])
      << files[1].size() << " and " << files[all].size() << " bytes";
}

// Started with stdout and stderr closed (as some launchers and cron jobs start it), the picture
// and its progress line cannot share a descriptor: the file is the picture alone.
TEST(SnapshotPng, WithTheStandardStreamsClosedTheFileIsThePictureAlone) {
  constexpr LONG kSide = 3000;
  Scratch dir;
  const fs::path file = dir.path() / "out.png";
  WriteText(file, "an older picture");
  const ToolRun run = RunTool({"--progress", "--size", "3000x3000", "--png", file.string()},
                              ToolOptions{}.ClosedStreams());
  EXPECT_EQ(run.status, 0);
  const std::string bytes = ReadText(file);
  EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n"))
      << testing::PrintToString(bytes.substr(0, 80));
  std::string storage;
  EXPECT_TRUE(ReadPng(file, storage).pels == Expected(kSide, kSide, 0).pels);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"out.png " + std::to_string(bytes.size())});
}

// Owns an open giflib handle with all its frames decoded, or holds null. Frames and colour maps
// reached through file belong to giflib and last as long as this object, which should not be
// copied, since both copies would close the handle.
struct Gif {
  GifFileType* file = nullptr;
  explicit Gif(const fs::path& path) {
    int error = 0;
    file = DGifOpenFileName(path.c_str(), &error);
    // DGifSlurp decodes the whole file into SavedImages. If it fails, the handle is closed and
    // cleared, so callers need just one null check for both a failed open and a failed decode.
    if (file != nullptr && DGifSlurp(file) != GIF_OK) {
      DGifCloseFile(file, &error);
      file = nullptr;
    }
  }
  ~Gif() {
    int error = 0;
    if (file != nullptr) DGifCloseFile(file, &error);
  }
};

// Uses the frame's own colour map. A frame without one keeps its size but yields no pels, so it
// cannot match an expected picture.
Rgb FrameRgb(const SavedImage& image) {
  const GifImageDesc& desc = image.ImageDesc;
  Rgb rgb{desc.Width, desc.Height, {}};
  const ColorMapObject* map = desc.ColorMap;
  for (int i = 0; map != nullptr && i < desc.Width * desc.Height; ++i) {
    const int index = image.RasterBits[i];
    // An index past the end of the map becomes black instead of reading beyond the table.
    const GifColorType color = index < map->ColorCount ? map->Colors[index] : GifColorType{};
    rgb.pels.insert(rgb.pels.end(), {color.Red, color.Green, color.Blue});
  }
  return rgb;
}

TEST(SnapshotGif, TheLoopIs147ExactFramesOfTwentyMillisecondsRepeatedForever) {
  Scratch dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = dir.path() / "loop.gif";
  const ToolRun run = RunTool({"--size", "60x40", "--gif", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Listing(dir.path()),
            std::set<std::string>{"loop.gif " + std::to_string(fs::file_size(file))});
  EXPECT_EQ(ReadText(file).substr(0, 6), "GIF89a");
  Gif gif(file);
  ASSERT_NE(gif.file, nullptr);
  EXPECT_EQ(gif.file->SWidth, 60);
  EXPECT_EQ(gif.file->SHeight, 40);
  // An ASSERT, because the code below takes SavedImages[0] and expects the frames to match the
  // ticks one to one.
  ASSERT_EQ(gif.file->ImageCount, testing_support::RingPeriod());

  // The looping extension comes before the first frame: NETSCAPE2.0, sub-block 1, count 0.
  const SavedImage& first = gif.file->SavedImages[0];
  bool loops = false;
  // Looks at neighbouring pairs, since giflib keeps the application name and its data as separate
  // blocks. With fewer than two blocks the loop does not run and loops stays false.
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& app = first.ExtensionBlocks[i];
    const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
    // The byte counts are tested before the contents, so a short block is not read past its end.
    // The last two data bytes are the repeat count, and 0 means forever.
    loops |= app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
             std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 &&
             data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1 &&
             data.Bytes[1] == 0 && data.Bytes[2] == 0;
  }
  EXPECT_TRUE(loops);

  std::map<int, Rgb> fromPng;
  // The first two ticks, the middle and the last of a 147-tick loop. These frames are also
  // compared with PNGs from the tool, so the two formats have to agree on what tick k looks like.
  for (int k : {0, 1, 73, 146}) {
    const fs::path png = dir.path() / ("tick" + std::to_string(k) + ".png");
    const ToolRun one =
        RunTool({"--size", "60x40", "--ticks", std::to_string(k), "--png", png.string()});
    EXPECT_EQ(one.status, 0) << one.err;
    std::string storage;
    fromPng[k] = ReadPng(png, storage);
  }
  const std::vector<BYTE> indices = FigureIndices(60, 40);
  for (int k = 0; k < gif.file->ImageCount; ++k) {
    const SavedImage& frame = gif.file->SavedImages[k];
    GraphicsControlBlock control{};
    // The conversion fails when a frame has no graphics control block, so this also proves that
    // the delay and transparency below come from the file.
    EXPECT_EQ(DGifSavedExtensionToGCB(gif.file, k, &control), GIF_OK) << "frame " << k;
    // GIF counts delays in hundredths of a second, so a tick of 20 ms is stored as 2.
    EXPECT_EQ(control.DelayTime, CYCLE_TICK_MS / 10) << "frame " << k;
    // With a transparent index, some pels would show what lies beneath the frame instead of their
    // ring colour.
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR) << "frame " << k;
    const GifImageDesc& desc = frame.ImageDesc;
    // Each frame covers the whole screen, so its raster can be compared directly with the complete
    // figure.
    EXPECT_EQ(std::to_string(desc.Left) + "," + std::to_string(desc.Top) + " " +
                  std::to_string(desc.Width) + "x" + std::to_string(desc.Height),
              "0,0 60x40")
        << "frame " << k;
    ASSERT_NE(desc.ColorMap, nullptr) << "frame " << k;
    EXPECT_EQ(desc.ColorMap->ColorCount, 256) << "frame " << k;
    // Only the colours move: every frame has the drawn indices.
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), frame.RasterBits)) << "frame " << k;
    const Rgb rgb = FrameRgb(frame);
    EXPECT_TRUE(rgb.pels == Expected(60, 40, k).pels) << "frame " << k;
    if (auto png = fromPng.find(k); png != fromPng.end()) {
      EXPECT_EQ(SizeOf(png->second), "60x40");
      EXPECT_TRUE(rgb.pels == png->second.pels) << "frame " << k << " and --ticks " << k;
    }
  }
}

// Large enough that the shared compressed indices span many table resets and every code size:
// each frame still decodes to the drawn indices under its own colours, and a GIF written to a
// pipe, whose indices are kept in memory rather than read back, has the same bytes.
TEST(SnapshotGif, EachFrameOfALargeLoopDecodesToTheFigureAndAPipeGetsTheSameBytes) {
  Scratch dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = dir.path() / "large.gif";
  const ToolRun run = RunTool({"--size", "900x700", "--gif", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // A file name of "-" sends the GIF to stdout, which arrives in piped.out.
  const ToolRun piped = RunTool({"--size", "900x700", "--gif", "-"}, ToolOptions{}.Piped());
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Compared inside EXPECT_TRUE so that a mismatch prints a byte count and not two whole GIFs.
  EXPECT_TRUE(piped.out == ReadText(file)) << piped.out.size() << " bytes through the pipe";
  Gif gif(file);
  ASSERT_NE(gif.file, nullptr);
  ASSERT_EQ(gif.file->ImageCount, testing_support::RingPeriod());
  const std::vector<BYTE> indices = FigureIndices(900, 700);
  for (int k = 0; k < gif.file->ImageCount; ++k) {
    const SavedImage& frame = gif.file->SavedImages[k];
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), frame.RasterBits)) << "frame " << k;
    const ColorMapObject* map = frame.ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr) << "frame " << k;
    ASSERT_EQ(map->ColorCount, 256) << "frame " << k;
    // Matching indices and a matching 256-entry map imply matching pels, so the frames are not
    // expanded to RGB, which would take 1,890,000 bytes for each one.
    const std::array<ULONG, 256> lookup = ExpectedLookup(k);
    // Counted rather than checked one by one, so a wrong map gives one failure for the frame and
    // not up to 256.
    int wrong = 0;
    for (int i = 0; i < 256; ++i) {
      const GifColorType c = map->Colors[i];
      // Packs the colour as 0xRRGGBB to match the lookup: 0x10, 0x20, 0x30 becomes 0x102030. The
      // comparison adds 1 when they differ.
      wrong += ((ULONG{c.Red} << 16) | (ULONG{c.Green} << 8) | c.Blue) != lookup[i];
    }
    EXPECT_EQ(wrong, 0) << "frame " << k << ": colours unlike the ring's";
  }
}

}  // namespace
