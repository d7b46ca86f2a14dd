// Classes, the standard frame window and its client, their sizes and their destruction.
#include "window/frame.h"

#include <algorithm>
#include <string>

#include "driver/frame_commands.h"
#include "graphics/device_context.h"
#include "window/menu.h"
#include "window/window_constants.h"
#include "window/window_table.h"

namespace platform::window {
namespace {

MRESULT FrameProcedure(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowEntry* frame = Windows().Find(window);
  if (frame == nullptr) return nullptr;
  if ((msg & 0xFFFF) != WM_SYSCOMMAND) return WinDefWindowProc(window, msg, mp1, mp2);
  const USHORT command = SHORT1FROMMP(mp1);
  // Not the frame's own: the client decides.
  if (!driver::IsFrameCommand(command)) return WinSendMsg(frame->client, msg, mp1, mp2);
  // SC_CLOSE destroys nothing here: it only posts WM_CLOSE, to the client or, when there is none,
  // to the frame itself.
  if (command == SC_CLOSE) {
    WinPostMsg(frame->client != NULLHANDLE ? frame->client : window, WM_CLOSE, nullptr, nullptr);
  } else if (frame->view) {
    frame->view->FrameCommand(command);
  }
  return nullptr;
}

}  // namespace

void SizeClient(HWND frame, LONG width, LONG height) {
  WindowEntry* frameWindow = Windows().Find(frame);
  if (frameWindow == nullptr) return;
  WindowEntry* client = Windows().Find(frameWindow->client);
  if (client == nullptr) return;
  // The size reaches the client in 16-bit halves.
  width = std::clamp<LONG>(width, 0, 0xFFFF);
  height = std::clamp<LONG>(height, 0, 0xFFFF);
  // An unchanged size stops here, before the pels are touched, so a driver repeating a size causes
  // no second WM_SIZE.
  if (width == client->width && height == client->height) return;
  const USHORT oldWidth = static_cast<USHORT>(client->width);
  const USHORT oldHeight = static_cast<USHORT>(client->height);
  // When the pels cannot be had in this size, the view is told the size that failed and the client
  // carries on as 0 by 0; WM_SIZE still goes out, so the program learns of it.
  if (!client->pels->Resize(width, height)) {
    if (frameWindow->view) frameWindow->view->ClientPelsFailed(width, height);
    width = height = 0;
  }
  client->width = width;
  client->height = height;
  // Handle and style are read before WM_SIZE goes out, since the procedure may destroy the window
  // and leave the client pointer dangling. From here on the window is reached only by handle.
  const HWND handle = client->handle;
  const bool redraw = (client->classStyle & CS_SIZEREDRAW) != 0;
  WinSendMsg(handle, WM_SIZE, MPFROM2SHORT(oldWidth, oldHeight),
             MPFROM2SHORT(static_cast<USHORT>(width), static_cast<USHORT>(height)));
  if (!redraw) return;
  RECTL area{0, 0, width, height};
  // Only a non-null answer has the background erased here; the window is looked up again because
  // answering may have destroyed it.
  if (WinSendMsg(handle, WM_ERASEBACKGROUND, nullptr, MPFROMP(&area)) != nullptr) {
    if (WindowEntry* still = Windows().Find(handle)) still->pels->Erase();
  }
  WinInvalidateRect(handle, nullptr, FALSE);
}

}  // namespace platform::window

using namespace platform::window;

BOOL WinRegisterClass(HAB /*anchor*/, PCSZ className, PFNWP windowProc, ULONG classStyle,
                      ULONG /*windowDataBytes*/) {
  if (className == nullptr || windowProc == nullptr) return FALSE;
  // Registering a name again replaces its entry; windows already created keep the procedure and
  // style copied into them.
  Windows().classes[className] = WindowClass{windowProc, classStyle};
  return TRUE;
}

HWND WinCreateStdWindow(HWND /*parent*/, ULONG /*frameStyle*/, ULONG* createFlags, PCSZ clientClass,
                        PCSZ title, ULONG /*clientStyle*/, ULONG /*resourceModule*/,
                        ULONG /*resourceId*/, HWND* client) {
  if (clientClass == nullptr) return NULLHANDLE;
  auto found = Windows().classes.find(clientClass);
  if (found == Windows().classes.end()) return NULLHANDLE;
  const WindowClass windowClass = found->second;

  WindowEntry& frame = Windows().Add(Kind::Frame);
  frame.procedure = FrameProcedure;
  const HWND frameHandle = frame.handle;
  HWND pullDown = NULLHANDLE;
  const HWND systemMenu = CreateSystemMenu(frameHandle, &pullDown);

  WindowEntry& clientWindow = Windows().Add(Kind::Client);
  clientWindow.frame = frameHandle;
  clientWindow.id = FID_CLIENT;
  clientWindow.procedure = windowClass.procedure;
  clientWindow.classStyle = windowClass.style;
  clientWindow.pels = std::make_unique<ClientPels>(CurrentDriver());
  const HWND clientHandle = clientWindow.handle;
  ClientPels* view = clientWindow.pels.get();

  // The frame is looked up afresh by handle, since three entries have been added after its
  // reference was taken.
  WindowEntry* framePtr = Windows().Find(frameHandle);
  framePtr->client = clientHandle;
  framePtr->systemMenu = systemMenu;
  framePtr->pullDown = pullDown;

  // The links above must be in place first: a non-null answer refuses creation, and
  // WinDestroyWindow finds the client and both menus through the frame. The client thus gets
  // WM_DESTROY even after refusing WM_CREATE.
  if (WinSendMsg(clientHandle, WM_CREATE, nullptr, nullptr) != nullptr) {
    WinDestroyWindow(frameHandle);
    return NULLHANDLE;
  }

  LONG width = 0, height = 0;
  platform::driver::FrameSpec spec{frameHandle, title != nullptr ? title : "",
                                   createFlags != nullptr ? *createFlags : 0, view, view};
  auto frameView = CurrentDriver().CreateFrame(spec, &width, &height);
  // The view is stored before the first SizeClient, which needs it to report pels that fail.
  if (WindowEntry* still = Windows().Find(frameHandle)) still->view = std::move(frameView);
  if (width > 0 || height > 0) SizeClient(frameHandle, width, height);
  // Written only on success, and after WM_CREATE and any first WM_SIZE, so a client procedure
  // cannot count on the caller's variable during those messages.
  if (client != nullptr) *client = clientHandle;
  return frameHandle;
}

BOOL WinDestroyWindow(HWND handle) {
  WindowEntry* window = Windows().Find(handle);
  // Only a frame can be destroyed by the caller; its client and menus go with it.
  if (window == nullptr || window->kind != Kind::Frame) return FALSE;
  const HWND client = window->client;
  WinSendMsg(handle, WM_DESTROY, nullptr, nullptr);
  WinSendMsg(client, WM_DESTROY, nullptr, nullptr);
  // The toolkit window goes first, as it shows the client's pels; then the device, after
  // which no drawing or animation can reach the client's view any more.
  if (WindowEntry* frame = Windows().Find(handle)) {
    frame->view.reset();
    Windows().Remove(frame->systemMenu);
    Windows().Remove(frame->pullDown);
  }
  // Looked up again, as the WM_DESTROY handlers may have removed the entry. No device is set until
  // WinOpenWindowDC first makes one.
  if (WindowEntry* clientWindow = Windows().Find(client)) {
    if (clientWindow->device != NULLHANDLE) {
      platform::graphics::DestroyDeviceContext(clientWindow->device);
    }
  }
  Windows().Remove(client);
  Windows().Remove(handle);
  return TRUE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  WindowEntry* window = Windows().Find(parent);
  if (window == nullptr || window->kind != Kind::Frame) return NULLHANDLE;
  switch (id) {
    case FID_SYSMENU:
      return window->systemMenu;
    case FID_CLIENT:
      return window->client;
    default:
      return NULLHANDLE;
  }
}
