// What EGL can say of the devices it would render on, before any driver is loaded: each device's
// extensions tell the CPU's (EGL_MESA_device_software) from a GPU's (a DRM render node), where
// the EGL has device enumeration. Loading a driver to ask its renderer costs tens of
// milliseconds and tens of MiB (a software rasterizer with its compiler), so it is done only
// where the devices leave the question open, or GL will be used.
#pragma once

#include <EGL/egl.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::presenter::gl {

enum class DeviceVerdict {
  kNoEgl,     // no EGL at all (no client extensions)
  kSoftware,  // no device renders on a GPU; one at least on the CPU
  kHardware,  // a device renders on a GPU (a DRM render node, not the CPU)
  kUnknown,   // no device enumeration, or a device that says neither: only a driver can tell
};

// The verdict from EGL's client extensions (null: no EGL) and each device's extension list, in
// eglQueryDevicesEXT's order. A GPU is a device with a DRM render node
// (EGL_EXT_device_drm_render_node); the CPU says EGL_MESA_device_software.
DeviceVerdict JudgeDevices(const char* clientExtensions,
                           const std::vector<std::string>& deviceExtensions);

// The same from this process's EGL: enumerates the devices, loads no driver.
DeviceVerdict QueryDevices();

// Whether the device of an initialized display says it is the CPU; false when it cannot tell.
bool SoftwareDisplay(EGLDisplay display);

// Whether GL_RENDERER names a rasterizer that runs on the CPU: on one, the shader's lookup costs
// many times what shared memory does.
bool IsSoftwareRenderer(std::string_view renderer);

// Whether the space-separated list names the extension (null: no list).
bool HasExtension(const char* list, const char* name);

}  // namespace platform::presenter::gl
