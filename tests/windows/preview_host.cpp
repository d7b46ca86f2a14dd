// The screen saver's preview (/p) the way Wine can show it: the parent window made by this same
// process (Wine shows nothing of a child of another process's window), then the program in a
// child of it through the driver's own preview path, as huewhirl.scr /p HWND runs it.
#include "app/startup.h"
#include "driver/win32/win32_driver.h"

void* MakePreviewParent(int width, int height);

int main() {
  using namespace platform::driver::win32;
  FramePlace place;
  place.kind = FramePlace::Kind::kChild;
  place.parent = MakePreviewParent(320, 240);
  if (place.parent == nullptr) return 2;
  platform::driver::InstallDriver(std::make_unique<Win32Driver>(place));
  return HuewhirlMain();
}
