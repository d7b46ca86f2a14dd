// What the GL presenter knows of the renderer before it loads a driver (each EGL device's
// extensions), and after (the renderer's name).
#include "presenter/gl/egl_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::presenter::gl::DeviceVerdict;

// JudgeDevices works from extension strings alone, the client's list and one list for each device,
// so no context is needed. A device with a render node gives kHardware whether it comes before or
// after the software one.
TEST(EglDevices, SayWhetherGlRendersInSoftwareBeforeADriverIsLoaded) {
  constexpr const char* kMesaClient =
      "EGL_EXT_device_base EGL_EXT_device_enumeration EGL_EXT_device_query "
      "EGL_EXT_platform_base EGL_KHR_platform_x11 EGL_MESA_platform_surfaceless";
  // Names enumeration and query separately and leaves out EGL_EXT_device_base, which must be
  // enough to judge the devices by.
  constexpr const char* kSplitClient =
      "EGL_EXT_platform_base EGL_EXT_device_enumeration EGL_EXT_device_query";
  // Has to match as a whole name: EGL_MESA_device_software_x begins with this text and must still
  // give kUnknown.
  constexpr const char* kSoftware = "EGL_MESA_device_software";
  constexpr const char* kGpu = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
  // A DRM device without the render node extension does not count as a GPU, so beside a software
  // device the verdict stays kSoftware.
  constexpr const char* kScanoutOnly = "EGL_EXT_device_drm";
  struct Case {
    const char* name;
    // Null means there is no EGL and gives kNoEgl. A list without the device query gives kUnknown
    // even when a software device is passed along with it.
    const char* client;
    std::vector<std::string> devices;
    DeviceVerdict verdict;
  };
  const Case cases[] = {
      {"llvmpipe alone", kMesaClient, {kSoftware}, DeviceVerdict::kSoftware},
      {"a GPU and llvmpipe", kMesaClient, {kGpu, kSoftware}, DeviceVerdict::kHardware},
      {"llvmpipe, then a GPU", kSplitClient, {kSoftware, kGpu}, DeviceVerdict::kHardware},
      {"a display controller that renders nothing, and llvmpipe",
       kMesaClient,
       {kScanoutOnly, kSoftware},
       DeviceVerdict::kSoftware},
      {"a device that says neither", kMesaClient, {kSoftware, ""}, DeviceVerdict::kUnknown},
      {"no device enumeration",
       "EGL_EXT_platform_base EGL_KHR_platform_x11",
       {},
       DeviceVerdict::kUnknown},
      {"enumeration without the device query",
       "EGL_EXT_device_enumeration",
       {kSoftware},
       DeviceVerdict::kUnknown},
      {"no device enumerated", kMesaClient, {}, DeviceVerdict::kUnknown},
      {"a name that only begins like the extension",
       kMesaClient,
       {"EGL_MESA_device_software_x"},
       DeviceVerdict::kUnknown},
      {"no EGL", nullptr, {}, DeviceVerdict::kNoEgl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::presenter::gl::JudgeDevices(c.client, c.devices), c.verdict) << c.name;
  }
}

// The software renderer's name may stand inside another, as in "zink (llvmpipe (...))", so a look
// at the start of the string alone would miss it. The word LLVM must not decide, since the Radeon
// string holds it too and is hardware.
TEST(EglDevices, SoftwareRenderersAreKnownByName) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"SwiftShader Device (Subzero) (0x0000C0DE)", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      // A hardware driver that compiles its shaders with LLVM.
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::presenter::gl::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
  }
}

}  // namespace
