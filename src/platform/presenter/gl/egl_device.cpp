/*
 * Tells CPU from GPU rendering by three routes: the extension lists of the EGL devices, the device
 * behind one initialized display, and the renderer's name. QueryDevices only gathers the lists;
 * JudgeDevices decides from them without calling EGL, so its rule can be tried on made-up lists.
 * The device checks rest on whole-name matching in HasExtension.
 */
#include "presenter/gl/egl_device.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace platform::presenter::gl {

bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  // A hit counts only as a whole word. EGL_EXT_device_drm is also found at the start of
  // EGL_EXT_device_drm_render_node, but an underscore follows it there, so the search goes on one
  // character later.
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

DeviceVerdict JudgeDevices(const char* clientExtensions,
                           const std::vector<std::string>& deviceExtensions) {
  if (clientExtensions == nullptr) return DeviceVerdict::kNoEgl;
  const bool enumerates = HasExtension(clientExtensions, "EGL_EXT_device_base") ||
                          (HasExtension(clientExtensions, "EGL_EXT_device_enumeration") &&
                           HasExtension(clientExtensions, "EGL_EXT_device_query"));
  // No device at all may be a vendor that does not enumerate: its driver can still tell.
  if (!enumerates || deviceExtensions.empty()) return DeviceVerdict::kUnknown;
  bool software = false, unknown = false;
  for (const std::string& extensions : deviceExtensions) {
    const char* list = extensions.c_str();
    // The software mark is tested first, so a device with both it and a render node counts as the
    // CPU. One GPU settles the verdict whatever came before: a software device followed by a
    // render node gives kHardware.
    if (HasExtension(list, "EGL_MESA_device_software")) {
      software = true;
    } else if (HasExtension(list, "EGL_EXT_device_drm_render_node")) {
      return DeviceVerdict::kHardware;
    } else if (!HasExtension(list, "EGL_EXT_device_drm")) {
      unknown = true;  // neither the CPU nor a DRM device: a driver would have to say
    }
    // A DRM device without a render node only scans out: it renders nothing.
  }
  // An undecided device outweighs a software one, as it may yet be a GPU. With scan-out devices
  // alone neither flag is set, and the answer is kUnknown too.
  if (unknown) return DeviceVerdict::kUnknown;
  return software ? DeviceVerdict::kSoftware : DeviceVerdict::kUnknown;
}

DeviceVerdict QueryDevices() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  std::vector<std::string> devices;
  auto queryDevices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLint count = 0;
  // The first call, without an array, asks only for the count; the second fills the array and
  // writes back how many it gave, which bounds the loop. If a step fails, devices stays empty and
  // the verdict is kUnknown, or kNoEgl when client is null.
  if (client != nullptr && queryDevices != nullptr && queryString != nullptr &&
      queryDevices(0, nullptr, &count) && count > 0) {
    std::vector<EGLDeviceEXT> found(static_cast<std::size_t>(count));
    if (queryDevices(count, found.data(), &count)) {
      for (EGLint i = 0; i < count; ++i) {
        const char* extensions = queryString(found[static_cast<std::size_t>(i)], EGL_EXTENSIONS);
        devices.emplace_back(extensions != nullptr ? extensions : "");
      }
    }
  }
  return JudgeDevices(client, devices);
}

bool SoftwareDisplay(EGLDisplay display) {
  // The extension is checked first because eglGetProcAddress may return a non-null pointer even
  // for a function that is not supported.
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query")) {
    return false;
  }
  auto queryDisplay = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
      eglGetProcAddress("eglQueryDisplayAttribEXT"));
  auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLAttrib device = 0;
  if (queryDisplay == nullptr || queryString == nullptr ||
      !queryDisplay(display, EGL_DEVICE_EXT, &device) || device == 0) {
    return false;
  }
  return HasExtension(queryString(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                      "EGL_MESA_device_software");
}

bool IsSoftwareRenderer(std::string_view renderer) {
  // Mesa's rasterizers (llvmpipe, softpipe, the classic swrast, and zink over lavapipe name
  // llvmpipe too), and the other CPU renderers that ship on Linux.
  static constexpr std::array<std::string_view, 6> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "lavapipe"};
  // The table is in lower case, so the name is lowered before the search; a substring is enough,
  // as renderer names often carry a version or more.
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace platform::presenter::gl
