/*
 * Keeps the screen saver's delay in the user's registry and lets the user change it in a small
 * window built by hand. RunSaverSettings creates the window and runs its own message loop until
 * DialogProc marks the shared Dialog as done; it only returns the choice, and storing it is left
 * to WriteSaverDelay. Delays are passed and stored in microseconds, while the slider and its label
 * work in milliseconds. A separate named mutex tells whether a full-screen instance is already
 * running.
 */
#include "driver/win32/saver_settings.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>  // after windows.h, whose types it uses
// clang-format on

namespace platform::driver::win32 {
namespace {

constexpr wchar_t kKey[] = L"Software\\Huewhirl\\Screen Saver";
constexpr wchar_t kValue[] = L"Delay";
constexpr wchar_t kDialogClass[] = L"HuewhirlSettings";
constexpr int kSlider = 100;

// Lives on RunSaverSettings' stack, and the window holds a pointer to it. done ends the loop; ok
// tells OK from the other ways out.
struct Dialog {
  long minimum, maximum, chosen;
  bool done = false;
  bool ok = false;
  HWND slider = nullptr;
  HWND label = nullptr;
};

void ShowChosen(Dialog& dialog) {
  wchar_t text[96];
  wsprintfW(text, L"Pause between two turns of the colours: %ld ms", dialog.chosen / 1000);
  SetWindowTextW(dialog.label, text);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come while the window and its controls are being created, hence the
  // tests below.
  auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_HSCROLL:
      if (dialog != nullptr) {
        // A slider at 250 makes chosen 250000. An untouched slider leaves chosen as it was given,
        // so 1500 stays 1500 although the label shows 1 ms.
        dialog->chosen = static_cast<long>(SendMessageW(dialog->slider, TBM_GETPOS, 0, 0)) * 1000;
        ShowChosen(*dialog);
      }
      return 0;
    case WM_COMMAND:
      // IsDialogMessageW turns Enter and Escape into these same commands, so the keyboard ends the
      // dialog here too.
      if (dialog != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        dialog->ok = LOWORD(wParam) == IDOK;
        dialog->done = true;
        DestroyWindow(window);
      }
      return 0;
    case WM_CLOSE:
      // ok stays false, so the close button counts as Cancel.
      if (dialog != nullptr) dialog->done = true;
      DestroyWindow(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND Control(const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int width,
             int height, HWND parent, int id) {
  HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               TRUE);
  return control;
}

}  // namespace

long ReadSaverDelay(long minimum, long maximum, long fallback) {
  DWORD value = 0;
  DWORD size = sizeof value;
  // A value of another type than DWORD fails here as a missing one does, and both give the
  // fallback.
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return fallback;
  }
  const long delay = static_cast<long>(value);
  // A value out of range is replaced, not clamped: with a range of 1000 to 100000 and a fallback
  // of 10000, a stored 200000 gives 10000.
  return delay >= minimum && delay <= maximum ? delay : fallback;
}

bool WriteSaverDelay(long delayUs) {
  HKEY key;
  // Opens the key, or creates it at the first write.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = static_cast<DWORD>(delayUs);
  const bool written =
      RegSetValueExW(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

long RunSaverSettings(NativeWindow owner, long minimum, long maximum, long current) {
  // Registers the trackbar's class, without which creating the slider below would fail.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DialogProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kDialogClass;
  // The result is not looked at: a second call in the same process fails because the class exists,
  // and the window is created from that one.
  RegisterClassExW(&windowClass);
  Dialog dialog{minimum, maximum, current};
  RECT frame{0, 0, 380, 130};
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_POPUP;
  // 380 x 130 is the client the controls are laid out in; the caption and borders are added around
  // it.
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  HWND window =
      CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, L"Huewhirl settings", style, CW_USEDEFAULT,
                      CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                      static_cast<HWND>(owner), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return -1;
  dialog.label = Control(L"STATIC", L"", 0, 12, 12, 356, 20, window, -1);
  dialog.slider =
      Control(TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ, 12, 38, 356, 30, window, kSlider);
  SendMessageW(dialog.slider, TBM_SETRANGEMIN, FALSE, minimum / 1000);
  SendMessageW(dialog.slider, TBM_SETRANGEMAX, FALSE, maximum / 1000);
  SendMessageW(dialog.slider, TBM_SETPOS, TRUE, current / 1000);
  Control(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 196, 90, 80, 26, window, IDOK);
  Control(L"BUTTON", L"Cancel", WS_TABSTOP, 288, 90, 80, 26, window, IDCANCEL);
  // Attached once label and slider exist, since DialogProc uses both through it.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dialog));
  ShowChosen(dialog);
  // A disabled owner takes no input, which makes the dialog modal to it.
  if (owner != nullptr) EnableWindow(static_cast<HWND>(owner), FALSE);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(dialog.slider);
  MSG message;
  // DialogProc posts no quit message, so done is what normally ends the loop; GetMessageW gives 0
  // for a WM_QUIT and -1 for an error.
  while (!dialog.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (owner != nullptr) EnableWindow(static_cast<HWND>(owner), TRUE);
  // -1 means nothing to store: the user did not press OK or, above, the window could not be
  // created.
  return dialog.ok ? dialog.chosen : -1;
}

bool FirstFullScreenInstance() {
  // Held until the process ends.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Huewhirl full-screen saver");
  // CreateMutexW also succeeds when the name exists and tells so only through GetLastError, which
  // must be read before another call changes it. The Local prefix limits the name to the user's
  // session.
  return mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace platform::driver::win32
