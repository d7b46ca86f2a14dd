// Sizes at a monitor's DPI: Windows' 96 dots an inch is one device pel a pel of the program's,
// as scale 1 is on Linux; 120 is 1.25, 144 is 1.5, 192 is 2.
#pragma once

namespace platform::driver::win32 {

inline constexpr unsigned kBaseDpi = 96;

// pels at dpi, rounded to the nearest device pel, as Windows scales its own metrics.
constexpr int ScaledForDpi(int pels, unsigned dpi) {
  if (dpi == 0) dpi = kBaseDpi;
  const long long scaled = static_cast<long long>(pels) * dpi;
  return static_cast<int>((scaled + (scaled >= 0 ? kBaseDpi / 2 : -(long long)(kBaseDpi / 2))) /
                          kBaseDpi);
}

}  // namespace platform::driver::win32
