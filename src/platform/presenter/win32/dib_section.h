// A 32-bit top-down DIB section the size of a window's client, shown 1:1 on that window: the
// Win32 side of the DIB presenter (it alone includes windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::presenter::win32 {

class DibSection {
 public:
  explicit DibSection(void* window);  // an HWND
  ~DibSection();
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // Pels of width x height, 0x00RRGGBB, top row first, width * 4 bytes a row; null when the
  // memory cannot be had. Kept while the size stays.
  std::uint32_t* Pels(int width, int height);
  // Puts the pels on the window at its client's top-left corner, one for one.
  void Show();
  // Fills width x height of the client with one colour, 0x00RRGGBB.
  void ShowBlank(int width, int height, std::uint32_t rgb);

 private:
  void Release();

  void* window_;
  void* memoryDc_ = nullptr;
  void* bitmap_ = nullptr;
  void* oldBitmap_ = nullptr;
  std::uint32_t* pels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform::presenter::win32
