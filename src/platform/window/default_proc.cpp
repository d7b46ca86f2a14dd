// What a window procedure does with the messages it leaves alone.
#include "driver/frame_commands.h"
#include "window/window_constants.h"
#include "window/window_table.h"

using namespace platform::window;

MRESULT WinDefWindowProc(HWND handle, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg & 0xFFFF) {
    case WM_CLOSE:
      WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
      return nullptr;
    case WM_SYSCOMMAND: {
      // A client passes the frame's own commands on to its frame.
      WindowEntry* window = Windows().Find(handle);
      if (window != nullptr && window->kind == Kind::Client &&
          platform::driver::IsFrameCommand(SHORT1FROMMP(mp1))) {
        return WinSendMsg(window->frame, msg, mp1, mp2);
      }
      return nullptr;
    }
    case WM_PAINT: {
      HPS ps = WinBeginPaint(handle, NULLHANDLE, nullptr);
      WinEndPaint(ps);
      return nullptr;
    }
    case WM_ERASEBACKGROUND:
      return MRFROMLONG(FALSE);
    default:
      return nullptr;
  }
}
