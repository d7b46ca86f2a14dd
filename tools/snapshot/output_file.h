// The picture's file, written the way careful tools write:
// - a regular file, or a name that does not exist yet, is written under a temporary name in the
//   same directory and renamed into place once complete and on disk, so that a failure never
//   leaves half a picture behind; an existing file keeps its mode and owner, and one with more
//   than one name is written over in place, once complete, so that its other names see it too
//   (the picture is made in a file of the same directory that has no name from the start);
// - a symbolic link is followed, and its target written the same way;
// - anything else that can be written (a device, a FIFO, standard output, "-") is written
//   directly and never replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace snapshot {

class OutputFile {
 public:
  // Opens the target, or the temporary file beside it; null with a one-line reason when that
  // cannot be done.
  static std::unique_ptr<OutputFile> Create(const std::string& path, std::string& error);

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // False after a failed write; WriteError() then says why.
  bool Write(const void* bytes, std::size_t count);
  // Bytes written so far.
  std::uint64_t Written() const { return written_; }
  // Whether WriteAgain can read back what was written: not for a device, FIFO or stdout.
  bool CanReadBack() const { return kind_ != Kind::Direct; }
  // Whether the picture goes into the file open as fd (standard error, say).
  bool Is(int fd) const;
  // Appends again the count bytes written from offset on.
  bool WriteAgain(std::uint64_t offset, std::uint64_t count);
  bool WriteFailed() const { return failure_ != 0; }
  // "cannot write "PATH": " and the system's reason for the first failed write (or for code).
  std::string WriteError() const;
  std::string WriteError(int code) const;

  // Flushes, syncs and puts the picture in place; on failure the temporary file is removed, and
  // error ends with Discard's words when it cannot be.
  bool Commit(std::string& error);
  // Closes and removes the temporary file, if any. When it cannot be removed, what a failure
  // line adds to name it ("; the unfinished "DIR/.NAME.XXXXXX" is left: REASON"), else "".
  std::string Discard();

  enum class Kind { Replace, Overwrite, Direct };

 private:
  OutputFile(std::string path, Kind kind, std::FILE* stream)
      : path_(std::move(path)), kind_(kind), stream_(stream) {}

  struct Place;
  static int Locate(const std::string& path, Place& place);
  // A file written as it comes (Direct); takes fd.
  static std::unique_ptr<OutputFile> OpenDirect(const std::string& path, int fd, int& code);
  // The temporary file beside the place's file, to replace it or to be copied over it.
  static std::unique_ptr<OutputFile> OpenBeside(const std::string& path, const Place& place,
                                                int& code);

  // Overwrite: the finished temporary file's bytes into the target, once its room is reserved;
  // 0 or the errno.
  int CopyIntoPlace();

  std::string path_;  // as given
  Kind kind_;
  std::FILE* stream_;
  int directory_ = -1;  // Replace and Overwrite: the directory of the temporary file
  std::string directoryName_;
  std::string temporary_;  // Replace: its name there, empty once gone
  std::string finalName_;  // Replace: the name it takes there
  int target_ = -1;        // Overwrite: the file written over
  int failure_ = 0;        // errno of the first failed write
  std::uint64_t written_ = 0;
};

}  // namespace snapshot
