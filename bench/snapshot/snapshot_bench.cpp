// huewhirl-snapshot at scale, an older build of it measured in the same run: the peak resident
// memory and time of an 8192x8192 PNG, and the time of a 4096x4096 GIF against its floor, one
// frame's compression and writing the file's bytes. Each tool runs as its users run it, a process
// of its own; wait4 gives its peak.
//
//   huewhirl_snapshot_bench --old OLD_TOOL [--new NEW_TOOL] [--dir DIRECTORY]
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

Run RunTool(const std::string& tool, const std::vector<std::string>& args, const fs::path& out) {
  std::vector<std::string> all{tool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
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
  const double seconds = Best(2, [&] {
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

}  // namespace

int main(int argc, char** argv) {
  std::string oldTool, newTool = HUEWHIRL_SNAPSHOT;
  fs::path dir = fs::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--old") oldTool = argv[i + 1];
    if (option == "--new") newTool = argv[i + 1];
    if (option == "--dir") dir = argv[i + 1];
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
  };
  for (const Tool& tool :
       {Tool{"before", oldTool, giflibFrame}, Tool{"after", newTool, lzwFrame}}) {
    std::printf("%s (%s):\n", tool.name, tool.path.c_str());
    const Run p = RunTool(tool.path, {"--size", "8192x8192", "--png", png.string()}, png);
    std::printf("  snapshot png 8192x8192: %.0f MB peak, %.2f s (%.2f bytes a pel)%s\n", p.peakMb,
                p.seconds, p.peakMb * 1e6 / (8192.0 * 8192.0), p.ok ? "" : " FAILED");
    const Run g = RunTool(tool.path, {"--size", "4096x4096", "--gif", gif.string()}, gif);
    const double writing = Writing(dir, g.bytes);
    std::printf(
        "  snapshot gif 4096x4096: %.2f s (one frame's compression %.3f s, writing %.2f s); "
        "%.0f MB file, %.0f MB peak; %.2f x (2 x compression + writing)%s\n",
        g.seconds, tool.frame, writing, static_cast<double>(g.bytes) / 1e6, g.peakMb,
        g.seconds / (2 * tool.frame + writing), g.ok ? "" : " FAILED");
    failures += !p.ok + !g.ok;
  }
  return failures == 0 ? 0 : 1;
}
