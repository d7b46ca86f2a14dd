// huewhirl-snapshot at scale, an older build of it measured in the same run: the peak resident
// memory and time of an 8192x8192 PNG, and the time of a 4096x4096 GIF against its floor, one
// frame's compression and writing the file's bytes. Each tool runs as its users run it, a process
// of its own; wait4 gives its peak. The new tool runs --repeat times (default 3) and its fastest
// run counts, as for the floors; the old one once, since it takes half a minute a picture. Last,
// the new tool's 8192x8192 PNG with and without --progress, in interleaved rounds. Then the new
// tool's 8192x8192 PNG on 1, 2 and all of the processors it may use, beside the floor measured in
// the same rounds: the same picture's indices, filtered as the tool files them, through zlib at
// the tool's settings on one thread; and the file beside the grey-index PNG (the unfiltered
// indices at zlib's default level), which it must not exceed by more than 1 KiB.
//
//   huewhirl_snapshot_bench --old OLD_TOOL [--new NEW_TOOL] [--dir DIRECTORY] [--repeat N]
#include <fcntl.h>
#include <gif_lib.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figure_model.h"
#include "snapshot/gif_lzw.h"
#include "snapshot/png_rows.h"

namespace {

namespace fs = std::filesystem;
namespace png_rows = snapshot::png_rows;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double peakMb = 0;
  std::uintmax_t bytes = 0;
};

// errToNull: the tool's stderr goes to /dev/null (the progress line costs the tool the same there
// as on a terminal; the terminal's drawing is not the tool's).
// cpus: when not 0, the tool runs on that many of the processors this process may use.
Run RunOnce(const std::string& tool, const std::vector<std::string>& args, const fs::path& out,
            bool errToNull = false, unsigned cpus = 0) {
  std::vector<std::string> all{tool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (errToNull) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDERR_FILENO) < 0) _exit(127);
    }
    if (cpus != 0) {
      cpu_set_t allowed, chosen;
      CPU_ZERO(&chosen);
      if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(127);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(cpus); ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
          CPU_SET(cpu, &chosen);
          ++taken;
        }
      }
      if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Run run;
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.seconds = Seconds(Clock::now() - start);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  }
  std::error_code ignored;
  run.bytes = fs::file_size(out, ignored);
  fs::remove(out, ignored);
  return run;
}

// The fastest of times runs, with the largest peak.
Run RunTool(int times, const std::string& tool, const std::vector<std::string>& args,
            const fs::path& out) {
  Run best = RunOnce(tool, args, out);
  for (int i = 1; i < times; ++i) {
    const Run run = RunOnce(tool, args, out);
    best.ok &= run.ok;
    best.seconds = std::min(best.seconds, run.seconds);
    best.peakMb = std::max(best.peakMb, run.peakMb);
  }
  return best;
}

// The fastest of a few: what the machine can do, without the noise of one run.
template <typename F>
double Best(int times, F f) {
  double best = 1e9;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

int CountBytes(GifFileType* gif, const GifByteType*, int count) {
  *static_cast<std::size_t*>(gif->UserData) += static_cast<std::size_t>(count);
  return count;
}

// One frame as the older tool compressed each: through giflib, line by line.
double GiflibFrame(std::vector<BYTE>& indices, int width, int height) {
  return Best(3, [&] {
    std::size_t bytes = 0;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, CountBytes, &error);
    ColorMapObject* colors = GifMakeMapObject(256, nullptr);
    EGifPutScreenDesc(gif, width, height, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, width, height, false, colors);
    for (int y = 0; y < height; ++y) {
      EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(colors);
  });
}

double LzwFrame(const std::vector<BYTE>& indices) {
  return Best(3, [&] {
    std::size_t bytes = 0;
    snapshot::CompressIndices(indices.data(), indices.size(), [&](const BYTE*, std::size_t count) {
      bytes += count;
      return true;
    });
  });
}

// Writing count bytes to a new file beside the pictures, and syncing it, as the tool does.
double Writing(const fs::path& dir, std::uintmax_t count) {
  const fs::path file = dir / "huewhirl-bench-write";
  std::vector<char> block(1 << 20, 'w');
  const double seconds = Best(3, [&] {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    for (std::uintmax_t left = count; out != nullptr && left > 0;) {
      const std::size_t now =
          static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
      std::fwrite(block.data(), 1, now, out);
      left -= now;
    }
    if (out != nullptr) {
      std::fflush(out);
      fsync(fileno(out));
      std::fclose(out);
    }
    std::error_code ignored;
    fs::remove(file, ignored);
  });
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The same picture with and without the progress line, round by round, so that the machine's
// drift falls on both alike. Returns the failures.
int ProgressCost(const std::string& tool, int rounds, const fs::path& png) {
  const std::vector<std::string> args = {"--size", "8192x8192", "--png", png.string()};
  std::vector<std::string> withProgress = args;
  withProgress.push_back("--progress");
  std::vector<double> plain, shown, ratios;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const Run a = RunOnce(tool, args, png, true);
    const Run b = RunOnce(tool, withProgress, png, true);
    failures += !a.ok + !b.ok;
    plain.push_back(a.seconds);
    shown.push_back(b.seconds);
    ratios.push_back(b.seconds / a.seconds);
  }
  std::printf(
      "after, %d interleaved rounds:\n"
      "  snapshot png 8192x8192: %.2f s median (best %.2f), with --progress %.2f s (best %.2f);"
      " --progress / without: %.3f x median of the rounds' ratios (%.3f to %.3f)%s\n",
      rounds, Median(plain), *std::min_element(plain.begin(), plain.end()), Median(shown),
      *std::min_element(shown.begin(), shown.end()), Median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), failures == 0 ? "" : " FAILED");
  return failures;
}

// zlib's deflate of bytes in one stream on this thread; its compressed size.
std::size_t Deflate(const std::vector<BYTE>& bytes, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, png_rows::kMemLevel, strategy);
  std::vector<BYTE> out(deflateBound(&z, bytes.size()));
  z.next_in = const_cast<BYTE*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

// The rows as a PNG stores them: a filter byte before each, with its filter applied.
std::vector<BYTE> Rows(const std::vector<BYTE>& indices, LONG width, LONG height, bool filtered) {
  const std::size_t stride = static_cast<std::size_t>(width) + 1;
  std::vector<BYTE> rows(stride * height);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* row = indices.data() + static_cast<std::size_t>(y) * width;
    BYTE* out = rows.data() + y * stride;
    if (filtered) {
      png_rows::Filter(row, y == 0 ? nullptr : row - width, width, out);
    } else {
      out[0] = 0;
      std::copy(row, row + width, out + 1);
    }
  }
  return rows;
}

// The tool's PNG on 1, 2 and all processors beside the floor, in rounds; the fastest of each.
int PngAgainstFloor(const std::string& tool, int rounds, const fs::path& png) {
  constexpr LONG kSide = 8192;
  const std::vector<BYTE> indices = testing_support::FigureIndices(kSide, kSide);
  const std::vector<BYTE> filtered = Rows(indices, kSide, kSide, true);
  const std::vector<BYTE> plain = Rows(indices, kSide, kSide, false);
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  const unsigned all = static_cast<unsigned>(CPU_COUNT(&allowed));
  std::vector<unsigned> counts = {1};
  if (all >= 2) counts.push_back(2);
  if (all > 2) counts.push_back(all);
  std::map<unsigned, Run> best;
  double floor = 1e9;
  std::size_t floorBytes = 0;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    floor = std::min(floor, Best(1, [&] {
                       floorBytes = Deflate(filtered, png_rows::kLevel, png_rows::kStrategy);
                     }));
    for (unsigned cpus : counts) {
      const Run run =
          RunOnce(tool, {"--size", "8192x8192", "--png", png.string()}, png, false, cpus);
      failures += !run.ok;
      auto [at, fresh] = best.try_emplace(cpus, run);
      if (!fresh && run.seconds < at->second.seconds) at->second = run;
    }
  }
  // The grey-index PNG: the indices unfiltered at zlib's default level, in the smallest PNG
  // around them (signature, IHDR, one IDAT, IEND).
  std::size_t greyBytes = 0;
  const double level6 = Best(1, [&] { greyBytes = Deflate(plain, 6, Z_DEFAULT_STRATEGY); });
  greyBytes += 8 + 25 + 12 + 12;
  const double indicesAtLevel =
      Best(1, [&] { Deflate(plain, png_rows::kLevel, Z_DEFAULT_STRATEGY); });
  std::printf(
      "after, png 8192x8192 beside its floor, fastest of %d rounds:\n"
      "  floor: the indices as the tool files them (filter %d), through zlib at its level %d,"
      " strategy %d, one thread: %.3f s, %zu bytes\n"
      "  for reference, the indices unfiltered through zlib on one thread: at level %d %.3f s;"
      " at level 6 %.3f s (the grey-index PNG, %zu bytes)\n",
      rounds, png_rows::kFilter, png_rows::kLevel, png_rows::kStrategy, floor, floorBytes,
      png_rows::kLevel, indicesAtLevel, level6, greyBytes);
  for (unsigned cpus : counts) {
    const Run& run = best[cpus];
    const double goal = cpus == 1 ? 3 : cpus == all ? 1.5 : 0;
    std::printf("  the tool on %u of %u processors, the drawing included: %.3f s, %.2f x the floor",
                cpus, all, run.seconds, run.seconds / floor);
    if (goal > 0) {
      std::printf(" (goal %.1f x: %s)", goal, run.seconds / floor <= goal ? "met" : "NOT MET");
    }
    std::printf(", %.2f x zlib level 6 of the unfiltered indices%s\n", run.seconds / level6,
                run.ok ? "" : " FAILED");
  }
  const std::uintmax_t bytes = best[1].bytes;
  std::printf("  the file: %ju bytes, the grey-index PNG %zu + 1 KiB: %s\n", bytes, greyBytes,
              bytes <= greyBytes + 1024 ? "met" : "NOT MET");
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  std::string oldTool, newTool = HUEWHIRL_SNAPSHOT;
  fs::path dir = fs::temp_directory_path();
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--old") oldTool = argv[i + 1];
    if (option == "--new") newTool = argv[i + 1];
    if (option == "--dir") dir = argv[i + 1];
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  if (oldTool.empty()) {
    std::fprintf(stderr, "usage: %s --old OLD_TOOL [--new NEW_TOOL] [--dir DIRECTORY]\n", argv[0]);
    return 2;
  }
  const fs::path png = dir / "huewhirl-bench.png", gif = dir / "huewhirl-bench.gif";
  constexpr int kGifSide = 4096;
  std::vector<BYTE> indices = testing_support::FigureIndices(kGifSide, kGifSide);
  const double giflibFrame = GiflibFrame(indices, kGifSide, kGifSide);
  const double lzwFrame = LzwFrame(indices);
  int failures = 0;
  struct Tool {
    const char* name;
    const std::string& path;
    double frame;
    int times;
  };
  for (const Tool& tool :
       {Tool{"before", oldTool, giflibFrame, 1}, Tool{"after", newTool, lzwFrame, repeat}}) {
    std::printf("%s (%s), best of %d:\n", tool.name, tool.path.c_str(), tool.times);
    const Run p =
        RunTool(tool.times, tool.path, {"--size", "8192x8192", "--png", png.string()}, png);
    std::printf("  snapshot png 8192x8192: %.0f MB peak, %.2f s (%.2f bytes a pel)%s\n", p.peakMb,
                p.seconds, p.peakMb * 1e6 / (8192.0 * 8192.0), p.ok ? "" : " FAILED");
    const Run g =
        RunTool(tool.times, tool.path, {"--size", "4096x4096", "--gif", gif.string()}, gif);
    const double writing = Writing(dir, g.bytes);
    std::printf(
        "  snapshot gif 4096x4096: %.2f s (one frame's compression %.3f s, writing %.2f s)%s\n"
        "    %.0f MB file, %.0f MB peak; %.2f x (compression + writing), %.2f x (2 x compression "
        "+ writing)\n",
        g.seconds, tool.frame, writing, g.ok ? "" : " FAILED", static_cast<double>(g.bytes) / 1e6,
        g.peakMb, g.seconds / (tool.frame + writing), g.seconds / (2 * tool.frame + writing));
    failures += !p.ok + !g.ok;
  }
  failures += ProgressCost(newTool, std::max(repeat, 5), png);
  failures += PngAgainstFloor(newTool, std::max(repeat, 5), png);
  return failures == 0 ? 0 : 1;
}
