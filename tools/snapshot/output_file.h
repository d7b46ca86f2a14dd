// The picture's file: written under a temporary name beside it and renamed over it only once
// complete and on disk, so a failure never leaves half a picture behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace snapshot {

class OutputFile {
 public:
  // Creates "path.XXXXXX"; null with a one-line reason when that cannot be done.
  static std::unique_ptr<OutputFile> Create(const std::string& path, std::string& error);

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }

  // Flushes, syncs and renames over path; on failure the temporary file is removed.
  bool Commit(std::string& error);
  // Closes and removes the temporary file, if any.
  void Discard();

 private:
  OutputFile(std::string path, std::string temporary, std::FILE* stream)
      : path_(std::move(path)), temporary_(std::move(temporary)), stream_(stream) {}

  std::string path_;
  std::string temporary_;
  std::FILE* stream_;
};

}  // namespace snapshot
