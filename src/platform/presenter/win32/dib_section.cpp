/*
 * Keeps one DIB section selected into a memory DC, so that pels written straight into its memory
 * can be blitted to the window. Pels makes or reuses the section, the caller fills it, and Show
 * copies it; ShowBlank paints the window without touching the section.
 */
#include "presenter/win32/dib_section.h"

#include <windows.h>

namespace platform::presenter::win32 {

DibSection::DibSection(void* window) : window_(window) {}

DibSection::~DibSection() {
  Release();
}

// The old bitmap is selected back first, because GDI does not delete a bitmap that is still
// selected into a DC.
void DibSection::Release() {
  if (memoryDc_ != nullptr) {
    SelectObject(static_cast<HDC>(memoryDc_), static_cast<HGDIOBJ>(oldBitmap_));
    DeleteDC(static_cast<HDC>(memoryDc_));
  }
  if (bitmap_ != nullptr) DeleteObject(static_cast<HGDIOBJ>(bitmap_));
  memoryDc_ = bitmap_ = oldBitmap_ = nullptr;
  pels_ = nullptr;
  width_ = height_ = 0;
}

// A new size frees the old section first, so earlier pointers die with it. An empty size therefore
// just releases the memory. At 800 x 600 biHeight is -600 and a row takes 3200 bytes, with no
// padding at 32 bits a pel.
std::uint32_t* DibSection::Pels(int width, int height) {
  if (pels_ != nullptr && width == width_ && height == height_) return pels_;
  Release();
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: the first row in memory is the top one
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB a pel, as the expansion writes
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  HDC memoryDc = CreateCompatibleDC(nullptr);
  if (memoryDc == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  oldBitmap_ = SelectObject(memoryDc, bitmap);
  memoryDc_ = memoryDc;
  bitmap_ = bitmap;
  pels_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return pels_;
}

void DibSection::Show() {
  if (pels_ == nullptr) return;
  GdiFlush();  // the expansion wrote the section's memory behind GDI's back
  HWND window = static_cast<HWND>(window_);
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  BitBlt(dc, 0, 0, width_, height_, static_cast<HDC>(memoryDc_), 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
}

void DibSection::ShowBlank(int width, int height, std::uint32_t rgb) {
  HWND window = static_cast<HWND>(window_);
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  // COLORREF keeps red in the low byte, so the channels are swapped: 0x00336699 becomes
  // 0x00996633.
  const COLORREF color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  HBRUSH brush = CreateSolidBrush(color);
  RECT area{0, 0, width, height};
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

}  // namespace platform::presenter::win32
