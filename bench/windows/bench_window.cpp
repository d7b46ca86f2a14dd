/*
 * Opens a borderless window at the screen's top left and empties its message queue without
 * blocking, once at opening and then whenever the caller asks.
 */
#include "bench_window.h"

#include <windows.h>

void* OpenBenchWindow(int width, int height) {
  // Comes before the window exists, so that on a scaled desktop its size counts physical pixels
  // and blits aren't stretched.
  SetProcessDPIAware();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"HuewhirlFrameBench";
  RegisterClassW(&windowClass);
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_POPUP, FALSE);
  HWND window = CreateWindowW(L"HuewhirlFrameBench", L"frame bench", WS_POPUP | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  PumpBenchWindow(window);
  return window;
}

void PumpBenchWindow(void* window) {
  MSG message;
  // PeekMessageW returns zero on an empty queue, where GetMessageW would wait and stall the
  // rounds.
  while (PeekMessageW(&message, static_cast<HWND>(window), 0, 0, PM_REMOVE)) {
    DispatchMessageW(&message);
  }
}
