/*
 * Turns Win32 windows, messages and message boxes into plain C++ objects and callbacks. Each Frame
 * hangs a FrameData on its window, and FrameProc finds it there and translates messages into
 * FrameEvents calls. Those messages arrive while Loop dispatches on the main thread, or straight
 * from calls that create, size or destroy the window. A Box runs on its own thread instead and
 * shares a mutex-guarded state with the thread that made it.
 */
#include "driver/win32/native.h"

#include <windows.h>

#include <mutex>
#include <thread>

#include "driver/win32/dpi.h"

namespace platform::driver::win32 {
namespace {

constexpr wchar_t kFrameClass[] = L"HuewhirlFrame";
// The program's items take ids of their own, below the system's commands, whose low four bits
// Windows keeps for itself.
constexpr UINT kFirstItem = 0x0100;
constexpr UINT kItemStep = 0x10;

// Converts in two passes, the first only to learn the length. The size passed leaves out the
// terminating zero, so the length does too. Empty text returns early because MultiByteToWideChar
// treats a length of 0 as an error.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The calls of newer Windows, looked up so that the program still starts where they are missing.
template <typename Function>
Function UserCall(const char* name) {
  // Null where user32 has no such function, so callers test the result before using it. The step
  // through void (*)() keeps compilers from warning about a cast between unlike function types.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT WindowDpi(HWND window) {
  static const auto forWindow = UserCall<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (forWindow != nullptr) {
    if (const UINT dpi = forWindow(window); dpi != 0) return dpi;
  }
  // Without the per-window call, the DPI of the whole screen stands in for the window's.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

// The frame's size for a client of width x height device pels at dpi.
SIZE FrameSizeFor(HWND window, int width, int height, UINT dpi) {
  static const auto adjust =
      UserCall<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  RECT rect{0, 0, width, height};
  // The older call knows nothing of dpi, so the borders then have the size Windows uses for the
  // process as a whole.
  if (adjust == nullptr || !adjust(&rect, style, FALSE, exStyle, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  // The adjusted rectangle grows outward from 0, 0, so left and top turn negative. Borders of 8
  // and a caption side of 31 around 640 x 480 give -8, -31, 648, 488: a frame of 656 x 519.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Made by Frame's constructor and, once attached to the window, owned by it: FrameProc deletes it
// at WM_NCDESTROY, whether the Frame or a parent window ended it.
struct FrameData {
  FrameEvents* events;
  FramePlace::Kind kind;
  int baseWidth, baseHeight;  // the client asked for, at 96 dpi
  UINT firstAppended = 0;     // the system menu's own items come before
  bool destroying = false;    // by its owner, who needs no word of it
  std::vector<unsigned short> appendedIds;
};

FrameData* DataOf(HWND window) {
  return reinterpret_cast<FrameData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The program's items after the system menu's own, afresh each time it opens.
void AppendItems(HWND window, FrameData& data) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu == nullptr) return;
  // Counted only while none of the program's items are in the menu; later the count would include
  // them. With 7 items of the system's and 2 appended, the next opening deletes position 7 until 7
  // are left.
  if (data.appendedIds.empty()) data.firstAppended = GetMenuItemCount(menu);
  while (GetMenuItemCount(menu) > static_cast<int>(data.firstAppended)) {
    DeleteMenu(menu, data.firstAppended, MF_BYPOSITION);
  }
  data.appendedIds.clear();
  for (const FrameEvents::Item& item : data.events->AppendedItems()) {
    // The id encodes the position in appendedIds: the third item gets 0x0120. Separators take a
    // place as well, which keeps ids and positions in step.
    const UINT id = kFirstItem + kItemStep * static_cast<UINT>(data.appendedIds.size());
    data.appendedIds.push_back(item.id);
    if (item.separator) {
      AppendMenuW(menu, MF_SEPARATOR, id, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.disabled ? MF_GRAYED : 0), id, Wide(item.text).c_str());
    }
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FrameData* data = DataOf(window);
  // Messages sent during CreateWindowExW come before the data is attached, and are left to
  // Windows.
  if (data == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (data->kind == FramePlace::Kind::kFullScreen) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN:
      case WM_MOUSEWHEEL:
        // Returning 0 keeps the key from DefWindowProcW, so Alt+F4 counts here as a key pressed
        // and not as a close.
        data->events->InputSeen(true, 0, 0);
        return 0;
      case WM_MOUSEMOVE: {
        POINT at;
        // Asked from the system because the message's own position is relative to the client,
        // while InputSeen takes screen coordinates.
        if (GetCursorPos(&at)) data->events->InputSeen(false, at.x, at.y);
        return 0;
      }
      case WM_SETCURSOR:
        SetCursor(nullptr);
        // TRUE ends the handling of the message; DefWindowProcW would otherwise put the class's
        // arrow back.
        return TRUE;
      default:
        break;
    }
  }
  switch (message) {
    case WM_SIZE:
      data->events->ShownAs(wParam == SIZE_MINIMIZED, wParam == SIZE_MAXIMIZED);
      // A minimized window reports a client of 0 x 0, which is kept from the owner so that it
      // holds on to the last real size.
      if (wParam != SIZE_MINIMIZED) data->events->ClientSized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the presenter covers the client
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // This pair draws nothing but marks the window as painted; without it Windows would send
      // WM_PAINT again and again.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      data->events->PaintAsked();
      return 0;
    }
    case WM_CLOSE:
      // Only a request: DefWindowProcW would destroy the window here, whereas its end is left to
      // the owner.
      data->events->CloseAsked();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows may end the process once this returns: the close is asked for now, and the
      // program's loop carries it out at its next turn.
      if (wParam) data->events->CloseAsked();
      return 0;
    case WM_INITMENUPOPUP:
      // The high word is set when the menu opening is the window's system menu; other popups are
      // left alone.
      if (HIWORD(lParam)) AppendItems(window, *data);
      break;
    case WM_SYSCOMMAND: {
      // The low four bits are masked off, as Windows uses them itself. 0x0120 then gives (0x0120 -
      // 0x0100) / 0x10 = 2, the third appended item; commands from 0xF000 up are the system's and
      // go on to DefWindowProcW.
      const UINT command = static_cast<UINT>(wParam & 0xFFF0);
      if (command >= kFirstItem && command < 0xF000) {
        const UINT index = (command - kFirstItem) / kItemStep;
        if (index < data->appendedIds.size()) data->events->ItemChosen(data->appendedIds[index]);
        return 0;
      }
      break;
    }
    case 0x02E0: {  // WM_DPICHANGED: the size Windows suggests keeps the client's at the new DPI
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      const UINT dpi = HIWORD(wParam);
      // Only the position is taken from Windows. The size is worked out from the client first
      // asked for, so rounding does not add up over several changes: 401 pels at 120 dpi are 501,
      // and back at 96 they are 401 again.
      const SIZE frame = FrameSizeFor(window, ScaledForDpi(data->baseWidth, dpi),
                                      ScaledForDpi(data->baseHeight, dpi), dpi);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, frame.cx, frame.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // A preview's parent went, taking it along: the program ends as at a close.
      if (data->kind == FramePlace::Kind::kChild && !data->destroying) data->events->CloseAsked();
      break;
    case WM_NCDESTROY:
      // The last message a window gets. The pointer is cleared before the delete, so that nothing
      // can find freed data through DataOf.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete data;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class at the first call and keeps the result, a failure (0) included, for later
// ones.
ATOM FrameClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = FrameProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (windowClass.hIcon == nullptr) {
      windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    }
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kFrameClass;
    return RegisterClassExW(&windowClass);
  }();
  return atom;
}

}  // namespace

void BecomePerMonitorDpiAware() {
  using Context = BOOL(WINAPI*)(HANDLE);
  if (const auto context = UserCall<Context>("SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then _PER_MONITOR_AWARE; a manifest that said
    // so already makes these fail, which changes nothing.
    if (context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
        context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))) {
      return;
    }
  }
  // Reached where the newer call is missing or refuses both values; it makes the process aware of
  // the system's DPI only.
  SetProcessDPIAware();
}

Frame::Frame(const std::string& title, int width, int height, FrameEvents& events,
             FramePlace place) {
  // An early return here or below leaves window_ null, which is how opened() tells the failure.
  if (FrameClass() == 0) return;
  auto* data = new FrameData{&events, place.kind, width, height, 0, false, {}};
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, width, height};  // left, top, width, height
  switch (place.kind) {
    case FramePlace::Kind::kWindow:
      break;
    case FramePlace::Kind::kFullScreen:
      style = WS_POPUP;
      exStyle = WS_EX_TOPMOST;
      // The virtual screen's origin is negative when a monitor lies left of or above the primary
      // one, so 0, 0 would not do.
      rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
      break;
    case FramePlace::Kind::kChild: {
      style = WS_CHILD;
      parent = static_cast<HWND>(place.parent);
      RECT client{};
      if (!GetClientRect(parent, &client)) {
        delete data;
        return;
      }
      rect = {0, 0, client.right, client.bottom};
      break;
    }
  }
  HWND window =
      CreateWindowExW(exStyle, kFrameClass, Wide(title).c_str(), style, rect.left, rect.top,
                      rect.right, rect.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    // The window never got the data, so WM_NCDESTROY could not free it and the constructor does.
    delete data;
    return;
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  if (place.kind == FramePlace::Kind::kWindow) {
    // The DPI depends on the monitor the window landed on, so it is created first, still hidden,
    // and then sized.
    const UINT dpi = WindowDpi(window);
    const SIZE frame =
        FrameSizeFor(window, ScaledForDpi(width, dpi), ScaledForDpi(height, dpi), dpi);
    SetWindowPos(window, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  window_ = window;
  if (place.kind == FramePlace::Kind::kFullScreen) {
    POINT at;
    if (GetCursorPos(&at)) events.InputSeen(false, at.x, at.y);
  }
  // The messages of its size before this came without the data: the size is told again.
  RECT client;
  GetClientRect(window, &client);
  events.ClientSized(client.right, client.bottom);
  // A preview is shown without being activated, so the focus stays where it was.
  ShowWindow(window, place.kind == FramePlace::Kind::kChild ? SW_SHOWNA : SW_SHOWNORMAL);
  if (place.kind == FramePlace::Kind::kFullScreen) SetForegroundWindow(window);
  // Sends an outstanding WM_PAINT at once, so the owner can get PaintAsked before this constructor
  // returns.
  UpdateWindow(window);
}

Frame::~Frame() {
  // A preview's window may have gone with its parent already.
  HWND window = static_cast<HWND>(window_);
  if (window == nullptr || !IsWindow(window)) return;
  if (FrameData* data = DataOf(window)) data->destroying = true;
  DestroyWindow(window);
}

void Frame::Minimize() {
  ShowWindow(static_cast<HWND>(window_), SW_MINIMIZE);
}
void Frame::Maximize() {
  ShowWindow(static_cast<HWND>(window_), SW_MAXIMIZE);
}
void Frame::Restore() {
  ShowWindow(static_cast<HWND>(window_), SW_RESTORE);
}
void Frame::StartMove() {
  // Posted, not sent: moving runs a message loop of its own inside Windows, which thus starts from
  // a later dispatch and not within this call.
  PostMessageW(static_cast<HWND>(window_), WM_SYSCOMMAND, SC_MOVE, 0);
}
void Frame::StartSize() {
  PostMessageW(static_cast<HWND>(window_), WM_SYSCOMMAND, SC_SIZE, 0);
}

bool ScreenShowsTrueColor() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits >= 15;
}

// An auto-reset event, unset at first: a Wake before the wait stays set until one wait takes it,
// so it is not lost, and several count as one.
Loop::Loop() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

Loop::~Loop() {
  if (event_ != nullptr) CloseHandle(event_);
}

void Loop::Wake() {
  SetEvent(event_);
}

bool Loop::Dispatch() {
  bool any = false;
  MSG message;
  // A bounded batch: a flood of input must not keep the program's own loop from its turn.
  for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    any = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return any;
}

void Loop::WaitAndDispatch() {
  if (Dispatch()) return;
  HANDLE event = event_;
  // MWMO_INPUTAVAILABLE also returns for messages that were already in the queue and seen but not
  // removed; without it the wait could sleep on them.
  MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  Dispatch();
}

// Shared by the Box and its thread, which holds a bare pointer to it; the destructor joins the
// thread before this is freed. The mutex guards threadId, dismissed and ended.
struct Box::State {
  State(HWND owner, std::wstring text, std::wstring caption, std::function<void()> closed)
      : owner(owner),
        text(std::move(text)),
        caption(std::move(caption)),
        closed(std::move(closed)) {}
  HWND owner;
  std::wstring text, caption;
  std::function<void()> closed;
  std::mutex mutex;
  DWORD threadId = 0;
  bool dismissed = false;
  bool ended = false;
  std::thread thread;
};

Box::Box(NativeWindow owner, const std::string& text, const std::string& caption,
         std::function<void()> closed)
    : state_(new State(static_cast<HWND>(owner), Wide(text), Wide(caption), std::move(closed))) {
  State* state = state_.get();
  try {
    state->thread = std::thread([state] {
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->threadId = GetCurrentThreadId();
        // Dismissed before the thread got this far: the box is never opened.
        if (state->dismissed) return;
      }
      MessageBoxW(state->owner, state->text.c_str(), state->caption.c_str(),
                  MB_OK | MB_ICONINFORMATION | (state->owner == nullptr ? MB_TASKMODAL : 0));
      std::lock_guard<std::mutex> lock(state->mutex);
      state->ended = true;
      // Runs with the mutex held, on the box's thread. closed must therefore not destroy the Box,
      // whose destructor takes the same mutex and joins this thread.
      if (!state->dismissed && state->closed) state->closed();
    });
  } catch (const std::system_error&) {
  }
}

bool Box::started() const {
  return state_->thread.joinable();
}

Box::~Box() {
  if (!state_->thread.joinable()) return;
  // The box's window is the only one of its thread: closed, it ends the thread's MessageBoxW.
  for (int tries = 0; tries < 400; ++tries) {
    DWORD threadId;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      // Set under the lock, so closed is not called after this point. The lock is released before
      // the search and the sleep, which lets the box's thread go on.
      state_->dismissed = true;
      if (state_->ended) break;
      threadId = state_->threadId;
    }
    bool found = false;
    if (threadId != 0)
      EnumThreadWindows(
          threadId,
          [](HWND window, LPARAM found) {
            // A callback without captures is what Windows accepts, so the flag travels as the
            // LPARAM.
            PostMessageW(window, WM_CLOSE, 0, 0);
            *reinterpret_cast<bool*>(found) = true;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&found));
    if (found) break;
    Sleep(5);  // the box is not up yet
  }
  state_->thread.join();
}

}  // namespace platform::driver::win32
