// What the Windows e2e asks of Wine from inside the prefix, beside the program:
//   e2e_probe figure W H FILE   the figure's reference for a W x H client (figure_reference.cpp)
//   e2e_probe client TITLE      "X Y W H": the client area of the top-level window TITLE on the
//                               screen, in device pels; exits 1 while there is none
//   e2e_probe window TITLE      exits 0 while a top-level window TITLE is shown, else 1
//   e2e_probe resize TITLE W H  gives the window a client of W x H pels, as a drag would
//   e2e_probe monitors          one line a monitor, "X Y W H", then the virtual screen's
//   e2e_probe close TITLE       asks the window TITLE to close (WM_CLOSE)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int WriteFigureReference(int width, int height, const char* path);

namespace {

HWND Find(const char* title) {
  HWND window = FindWindowA(nullptr, title);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

int Client(const char* title) {
  HWND window = Find(title);
  if (window == nullptr) return 1;
  RECT client;
  if (!GetClientRect(window, &client)) return 1;
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  std::printf("%ld %ld %ld %ld\n", corner.x, corner.y, client.right, client.bottom);
  return 0;
}

int Resize(const char* title, int width, int height) {
  HWND window = Find(title);
  if (window == nullptr) return 1;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  return SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
             ? 0
             : 1;
}

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT rect, LPARAM) {
  std::printf("%ld %ld %ld %ld\n", rect->left, rect->top, rect->right - rect->left,
              rect->bottom - rect->top);
  return TRUE;
}

int Monitors() {
  EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
  std::printf("%d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The numbers must be the screen's device pels, whatever the DPI setting.
  SetProcessDPIAware();
  if (argc == 5 && std::strcmp(argv[1], "figure") == 0) {
    return WriteFigureReference(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  }
  if (argc == 3 && std::strcmp(argv[1], "client") == 0) return Client(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) return Monitors();
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    HWND window = Find(argv[2]);
    return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) return Find(argv[2]) != nullptr ? 0 : 1;
  if (argc == 5 && std::strcmp(argv[1], "resize") == 0) {
    return Resize(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr, "usage: e2e_probe figure W H FILE | client TITLE | window TITLE\n");
  return 2;
}
