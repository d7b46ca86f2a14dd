/*
 * Registers a window class that leaves its messages to the default handling, then opens a visible
 * black window of it and returns the handle, null on failure.
 */
#include <windows.h>

// A top-level window standing in for the Screen Saver Settings' little monitor.
void* MakePreviewParent(int width, int height) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = L"HuewhirlPreviewParent";
  RegisterClassW(&windowClass);
  RECT frame{0, 0, width, height};
  // CreateWindowW takes the outer size, so the client rectangle grows by borders and caption; left
  // and top turn negative, hence the differences below.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowW(L"HuewhirlPreviewParent", L"Preview parent",
                       WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                       frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                       GetModuleHandleW(nullptr), nullptr);
}
