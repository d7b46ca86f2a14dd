#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace snapshot {
namespace {

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write \"" + path + "\": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error) {
  struct stat existing;
  // A directory would only be found out at the rename, after all the work.
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    error = CannotWrite(path, EISDIR);
    return nullptr;
  }
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string_view(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = CannotWrite(path, errno);
    return nullptr;
  }
  // mkstemp makes the file private; the picture gets the mode any new file would.
  const mode_t mask = umask(0);
  umask(mask);
  std::FILE* stream = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    error = CannotWrite(path, errno);
    close(fd);
    unlink(name.data());
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(path, name.data(), stream));
}

bool OutputFile::Commit(std::string& error) {
  int failure = 0;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0 || fsync(fileno(stream_)) != 0) {
    failure = errno != 0 ? errno : EIO;
  }
  if (std::fclose(stream_) != 0 && failure == 0) failure = errno;
  stream_ = nullptr;
  if (failure == 0 && rename(temporary_.c_str(), path_.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = CannotWrite(path_, failure);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace snapshot
