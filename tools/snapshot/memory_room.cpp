#include "memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "gif_lzw.h"
#include "png_writer.h"

namespace snapshot {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
// Besides the picture: the threads' stacks yet to come, the program's heap and a margin (at 1x1
// the tool runs in 12 MB more than it has mapped when it checks).
constexpr std::uint64_t kAddressReserve = 64 * kMiB;
constexpr std::uint64_t kResidentReserve = 32 * kMiB;
// Larger limits mean none.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 60;

// What the picture may take: the tightest of the limits, less what the rest of the tool needs
// there.
struct Room {
  std::uint64_t bytes = kNoLimit;
  const char* what = nullptr;
};

std::uint64_t Left(std::uint64_t limit, std::uint64_t used) {
  return limit > used ? limit - used : 0;
}

void Narrow(Room& room, std::uint64_t bytes, const char* what, std::uint64_t reserve) {
  if (Left(bytes, reserve) < room.bytes) room = Room{Left(bytes, reserve), what};
}

// Field number field (0 first) of /proc/self/statm, in bytes.
std::uint64_t Statm(int field) {
  std::ifstream in("/proc/self/statm");
  std::uint64_t value = 0;
  for (int i = 0; i <= field; ++i) {
    if (!(in >> value)) return 0;
  }
  return value * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void NarrowByLimit(Room& room, int resource, int statmField, const char* what) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  Narrow(room, Left(limit.rlim_cur, Statm(statmField)), what, kAddressReserve);
}

std::optional<std::uint64_t> ReadNumber(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (in >> value) return value;
  return std::nullopt;  // also "max": no limit
}

// A key's value in a memory.stat file.
std::uint64_t StatValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  std::uint64_t value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
  }
  return 0;
}

// The control group's limit, and each of its ancestors' that this namespace shows: what is left
// under each, its inactive page cache counted as free, since the kernel reclaims that first.
void NarrowByControlGroup(Room& room) {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    const bool unified = controllers.empty();
    std::istringstream list(controllers);
    bool memory = false;
    for (std::string name; std::getline(list, name, ',');) memory |= name == "memory";
    if (!unified && !memory) continue;
    const std::string base = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    const char* limitFile = unified ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = unified ? "/memory.current" : "/memory.usage_in_bytes";
    const char* cacheKey = unified ? "inactive_file" : "total_inactive_file";
    for (;;) {
      const std::string dir = base + (path == "/" ? "" : path);
      const auto limit = ReadNumber(dir + limitFile);
      const auto usage = ReadNumber(dir + usageFile);
      if (limit && usage && *limit < kNoLimit) {
        const std::uint64_t cache = StatValue(dir + "/memory.stat", cacheKey);
        Narrow(room, Left(*limit, Left(*usage, cache)), "the control group's memory limit",
               kResidentReserve);
      }
      if (path == "/" || path.empty()) break;
      const auto slash = path.rfind('/');
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
}

// MemAvailable and free swap: beyond those the OOM killer comes.
void NarrowByAvailable(Room& room) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  std::uint64_t kib = 0, total = 0;
  bool known = false;
  while (in >> name >> kib) {
    if (name == "MemAvailable:" || name == "SwapFree:") {
      total += kib * 1024;
      known |= name == "MemAvailable:";
    }
    in.ignore(64, '\n');
  }
  if (known) Narrow(room, total, "the memory available", kResidentReserve);
}

}  // namespace

std::uint64_t MemoryNeeded(const Options& options, bool keepCompressed) {
  const auto pels = static_cast<std::uint64_t>(options.width) * options.height;
  switch (options.format) {
    case Format::Png:
      return pels + PngMemory(options.width, options.height);
    case Format::Gif:
      // The LZW table and the buffer frames are copied through.
      return pels + 4 * kMiB + (keepCompressed ? CompressedBound(pels) : 0);
  }
  return pels;
}

std::string CannotAllocate(const Options& options, std::uint64_t needed) {
  return "cannot allocate a " + std::to_string(options.width) + "x" +
         std::to_string(options.height) + " picture: it needs " + std::to_string(needed) +
         " bytes of memory";
}

std::string CheckMemory(const Options& options, std::uint64_t needed) {
  Room room;
  NarrowByLimit(room, RLIMIT_AS, 0, "the address-space limit (ulimit -v)");
  NarrowByLimit(room, RLIMIT_DATA, 5, "the data size limit (ulimit -d)");
  NarrowByControlGroup(room);
  NarrowByAvailable(room);
  if (room.what == nullptr || needed <= room.bytes) return {};
  return CannotAllocate(options, needed) + ", and " + room.what + " leaves it " +
         std::to_string(room.bytes);
}

}  // namespace snapshot
