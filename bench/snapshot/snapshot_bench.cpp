// huewhirl-snapshot at scale, an older build of it measured in the same run: the peak resident
// memory and time of an 8192x8192 PNG, and the time of a 4096x4096 GIF against its floor, one
// frame's compression and writing the file's bytes. Each tool runs as its users run it, a process
// of its own; wait4 gives its peak. The new tool runs --repeat times (default 3) and its fastest
// run counts, as for the floors; the old one once, since it takes half a minute a picture. Last,
// the new tool's 8192x8192 PNG with and without --progress, in interleaved rounds.
//
//   huewhirl_snapshot_bench --old OLD_TOOL [--new NEW_TOOL] [--dir DIRECTORY] [--repeat N]
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_model.h"
#include "snapshot/gif_lzw.h"

namespace {

namespace fs = std::filesystem;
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
Run RunOnce(const std::string& tool, const std::vector<std::string>& args, const fs::path& out,
            bool errToNull = false) {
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
  return failures == 0 ? 0 : 1;
}
