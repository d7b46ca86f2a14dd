// An animated GIF written frame by frame through giflib: one screen-sized frame per colour
// state, each with its own colour table, looping forever.
#pragma once

#include <string>

#include "output_file.h"
#include "picture.h"

struct GifFileType;
struct ColorMapObject;

namespace snapshot {

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  // Each call returns false with a reason on failure; the file is then unusable.
  bool Begin(OutputFile& out, LONG width, LONG height, std::string& error);
  // delay in hundredths of a second.
  bool AddFrame(const Picture& picture, int delay, std::string& error);
  bool End(std::string& error);

 private:
  bool Failed(const char* what, std::string& error);

  OutputFile* out_ = nullptr;
  GifFileType* gif_ = nullptr;
  ColorMapObject* colors_ = nullptr;
};

}  // namespace snapshot
