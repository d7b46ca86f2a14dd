# The preload that notes every picture a program hands to the display server and every tick it
# sleeps: the CPU benchmark counts frames and steps with it, an end-to-end case checks that a
# minimized window gets none. Included by whichever of the two comes first, with
# present_probe_option naming the option that needs it.
huewhirl_need_module(X11 ${present_probe_option} x11 libx11-dev)
huewhirl_need_module(WAYLAND_CLIENT ${present_probe_option} wayland-client libwayland-dev)
add_library(huewhirl_present_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/present_probe.c)
target_link_libraries(huewhirl_present_probe PRIVATE PkgConfig::X11 PkgConfig::WAYLAND_CLIENT
  ${CMAKE_DL_LIBS})
# Preloaded into sanitized programs too, it must not need a sanitizer's runtime itself.
if(HUEWHIRL_SANITIZE)
  target_compile_options(huewhirl_present_probe PRIVATE -fno-sanitize=all)
  target_link_options(huewhirl_present_probe PRIVATE -fno-sanitize=all)
endif()
