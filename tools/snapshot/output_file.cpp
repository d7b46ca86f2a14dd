#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/message_line.h"
#include "interrupt.h"

namespace snapshot {
namespace {

using platform::Quote;

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write " + Quote(path) + ": " + std::strerror(error);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a chain of symbolic links ends at, each relative one read from its link's
// directory; the end may not exist yet (a link to a file still to be made). 0 or the errno.
int FollowLinks(std::string path, std::string& resolved) {
  for (int hop = 0; hop <= 40; ++hop) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      resolved = path;
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = path;
      return 0;
    }
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= target.size()) return ENAMETOOLONG;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (!next.starts_with("/")) {
      const auto slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  return ELOOP;
}

// Which of standard output and standard error, if either, is this file: the picture then goes
// into that descriptor, as a user writing "/dev/stdout" means.
int StandardStreamOf(const struct stat& file) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (fstat(fd, &open) == 0 && SameFile(open, file)) return fd;
  }
  return -1;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A fresh file in directory named after name, short enough to be valid wherever name is:
// ".NAME.XXXXXX", NAME cut to fit. Registered for removal on a signal. Returns the descriptor.
int CreateTemporary(int directory, const std::string& name, std::string& temporary) {
  long nameMax = fpathconf(directory, _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const std::size_t keep =
      std::min<std::size_t>(name.size(), static_cast<std::size_t>(nameMax) - 8);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != sizeof random) break;
    // Appended piece by piece: GCC 12 takes a concatenation here for an overlapping copy.
    temporary.assign(1, '.');
    temporary.append(name, 0, keep);
    temporary += '.';
    for (unsigned char r : random) temporary += kLetters[r % (sizeof kLetters - 1)];
    const interrupt::Blocked blocked;
    const int fd =
        openat(directory, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      interrupt::Arm(directory, temporary.c_str());
      return fd;
    }
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return -1;
}

// Room for length bytes in fd before the first of its bytes changes, so that a full disk fails the
// write with the old content intact. 0 or the errno.
int Reserve(int fd, off_t length) {
  if (length == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    const int code = errno;
    // What a failed call took beyond the end is given back; the size, and so the bytes, stay.
    struct stat status;
    if (fstat(fd, &status) == 0) static_cast<void>(ftruncate(fd, status.st_size) == 0);
    return code;
  }
  // Without fallocate, at least the free room must be there.
  struct stat status;
  struct statvfs room;
  if (fstat(fd, &status) != 0 || fstatvfs(fd, &room) != 0) return errno;
  const auto have = static_cast<std::uint64_t>(status.st_blocks) * 512 +
                    static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
  return have >= static_cast<std::uint64_t>(length) ? 0 : ENOSPC;
}

}  // namespace

// Where the picture goes, looked up before anything is opened.
struct OutputFile::Place {
  int directFd = -1;     // >= 0: written straight into this descriptor
  std::string resolved;  // else: the file the picture becomes, links followed
  bool isThere = false;  // and whether it exists, as present says
  struct stat present {};
};

// 0 or the errno.
int OutputFile::Locate(const std::string& path, Place& place) {
  auto direct = [&](int fd) {
    place.directFd = fd;
    return fd >= 0 ? 0 : errno;
  };
  if (path == "-") return direct(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  struct stat followed;
  const bool exists = stat(path.c_str(), &followed) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(followed.st_mode)) return EISDIR;
  if (exists) {
    if (const int fd = StandardStreamOf(followed); fd >= 0) {
      return direct(fcntl(fd, F_DUPFD_CLOEXEC, 3));
    }
    if (!S_ISREG(followed.st_mode))
      return direct(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  }
  if (const int code = FollowLinks(path, place.resolved); code != 0) return code;
  place.isThere = lstat(place.resolved.c_str(), &place.present) == 0;
  // A link the kernel follows its own way (those under /proc): the file is only reachable
  // through the name given.
  if (exists && (!place.isThere || !SameFile(place.present, followed))) {
    return direct(open(path.c_str(), O_WRONLY | O_NOCTTY | O_TRUNC | O_CLOEXEC));
  }
  if (place.isThere && S_ISDIR(place.present.st_mode)) return EISDIR;
  // Renaming over a file needs only the directory's permission; the file's is asked here.
  if (place.isThere && faccessat(AT_FDCWD, place.resolved.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno;
  }
  return 0;
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error) {
  Place place;
  int code = Locate(path, place);
  std::unique_ptr<OutputFile> file;
  if (code == 0 && place.directFd >= 0) {
    file = OpenDirect(path, place.directFd, code);
  } else if (code == 0) {
    file = OpenBeside(path, place, code);
  }
  if (!file) error = CannotWrite(path, code);
  return file;
}

std::unique_ptr<OutputFile> OutputFile::OpenDirect(const std::string& path, int fd, int& code) {
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    code = errno;
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(path, Kind::Direct, stream));
}

std::unique_ptr<OutputFile> OutputFile::OpenBeside(const std::string& path, const Place& place,
                                                   int& code) {
  const std::string& resolved = place.resolved;
  const auto slash = resolved.rfind('/');
  const std::string directoryName = slash == std::string::npos ? "."
                                    : slash == 0               ? "/"
                                                               : resolved.substr(0, slash);
  const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  code = name.empty() ? EISDIR : name.size() > NAME_MAX ? ENAMETOOLONG : 0;
  if (code != 0) return nullptr;
  auto failed = [&code] {
    code = errno;
    return nullptr;
  };

  const Kind kind = place.isThere && place.present.st_nlink > 1 ? Kind::Overwrite : Kind::Replace;
  auto file = std::unique_ptr<OutputFile>(new OutputFile(path, kind, nullptr));
  file->finalName_ = name;
  file->directoryName_ = directoryName;
  file->directory_ = open(directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file->directory_ < 0) return failed();
  if (kind == Kind::Overwrite) {
    // Found out now rather than after all the work.
    file->target_ = openat(file->directory_, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (file->target_ < 0) return failed();
  }
  const int fd = CreateTemporary(file->directory_, name, file->temporary_);
  if (fd < 0) return failed();
  // Written over the target at the end, the copy never needs its name: without one, nothing
  // can be left behind, whatever becomes of the directory meanwhile.
  if (kind == Kind::Overwrite && !file->temporary_.empty()) {
    const interrupt::Blocked blocked;
    if (unlinkat(file->directory_, file->temporary_.c_str(), 0) != 0) {
      code = errno;
      close(fd);
      return nullptr;
    }
    interrupt::Disarm();
    file->temporary_.clear();
  }
  // The picture takes the place of the old file with its owner and mode, else a new file's.
  // Only root may give a file away (EPERM): the picture is then the writer's.
  const bool owned = !place.isThere ||
                     fchown(fd, place.present.st_uid, place.present.st_gid) == 0 || errno == EPERM;
  const mode_t mode = place.isThere ? place.present.st_mode & 07777 : NewFileMode();
  if (!owned || fchmod(fd, mode) != 0 || (file->stream_ = fdopen(fd, "wb")) == nullptr) {
    code = errno;
    close(fd);
    return nullptr;
  }
  return file;
}

OutputFile::~OutputFile() {
  Discard();
  if (directory_ >= 0) close(directory_);
  if (target_ >= 0) close(target_);
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  if (failure_ != 0) return false;
  if (count == 0) return true;  // bytes may then be null, which fwrite may not be given
  errno = 0;
  if (std::fwrite(bytes, 1, count, stream_) == count) {
    written_ += count;
    return true;
  }
  failure_ = errno != 0 ? errno : EIO;
  return false;
}

bool OutputFile::WriteAgain(std::uint64_t offset, std::uint64_t count) {
  if (failure_ != 0) return false;
  errno = 0;
  if (std::fflush(stream_) != 0) {
    failure_ = errno != 0 ? errno : EIO;
    return false;
  }
  // Within the file, by the kernel: the bytes need not come out to this process and back.
  const int fd = fileno(stream_);
  auto from = static_cast<off_t>(offset);
  errno = 0;
  while (count > 0) {
    const ssize_t copied = copy_file_range(fd, &from, fd, nullptr, count, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) break;
    written_ += static_cast<std::uint64_t>(copied);
    count -= static_cast<std::uint64_t>(copied);
  }
  offset = static_cast<std::uint64_t>(from);
  if (count == 0) return true;
  // File systems that cannot (or a copy that stopped early): a write says why, if it fails.
  if (errno == EFBIG || errno == ENOSPC || errno == EDQUOT || errno == EIO) {
    failure_ = errno;
    return false;
  }
  std::vector<char> buffer(std::min<std::uint64_t>(count, 1 << 20));
  while (count > 0) {
    const ssize_t got =
        pread(fileno(stream_), buffer.data(), std::min<std::uint64_t>(count, buffer.size()),
              static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failure_ = got < 0 ? errno : EIO;
      return false;
    }
    if (!Write(buffer.data(), static_cast<std::size_t>(got))) return false;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

bool OutputFile::Is(int fd) const {
  struct stat open, own;
  return kind_ == Kind::Direct && fstat(fd, &open) == 0 && fstat(fileno(stream_), &own) == 0 &&
         SameFile(open, own);
}

std::string OutputFile::WriteError() const {
  return WriteError(failure_ != 0 ? failure_ : EIO);
}

std::string OutputFile::WriteError(int code) const {
  return CannotWrite(path_, code);
}

int OutputFile::CopyIntoPlace() {
  const int from = fileno(stream_);
  struct stat finished;
  if (fstat(from, &finished) != 0) return errno;
  if (const int code = Reserve(target_, finished.st_size); code != 0) return code;
  // From the first byte changed to the last, a signal waits: the file's other names see either
  // the old picture or the new one.
  const interrupt::Blocked blocked;
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(target_, buffer.data() + done, got - done, offset + done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
    offset += got;
  }
  if (ftruncate(target_, offset) != 0 || fsync(target_) != 0) return errno;
  return 0;
}

bool OutputFile::Commit(std::string& error) {
  int failure = failure_;
  errno = 0;
  if (failure == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) {
    failure = errno != 0 ? errno : EIO;
  }
  struct stat status;
  // Pipes and devices have nothing to sync.
  const bool regular = fstat(fileno(stream_), &status) == 0 && S_ISREG(status.st_mode);
  if (failure == 0 && regular && fsync(fileno(stream_)) != 0) failure = errno;
  if (failure == 0 && kind_ == Kind::Overwrite) failure = CopyIntoPlace();
  if (std::fclose(stream_) != 0 && failure == 0) failure = errno;
  stream_ = nullptr;
  if (failure == 0 && kind_ == Kind::Replace) {
    const interrupt::Blocked blocked;
    if (renameat(directory_, temporary_.c_str(), directory_, finalName_.c_str()) == 0) {
      interrupt::Disarm();
      temporary_.clear();
      fsync(directory_);  // the new name on disk too; some file systems cannot, which is no fault
    } else {
      failure = errno;
    }
  }
  if (failure != 0) {
    error = CannotWrite(path_, failure) + Discard();
    return false;
  }
  Discard();
  return true;
}

std::string OutputFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (temporary_.empty()) return {};
  const interrupt::Blocked blocked;
  const bool removed = unlinkat(directory_, temporary_.c_str(), 0) == 0 || errno == ENOENT;
  const int reason = errno;
  interrupt::Disarm();
  const std::string left = directoryName_ + "/" + temporary_;
  temporary_.clear();
  if (removed) return {};
  return "; the unfinished " + Quote(left) + " is left: " + std::strerror(reason);
}

}  // namespace snapshot
