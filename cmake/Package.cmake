# `cpack -G DEB` in a build directory: one Debian package, huewhirl_<version>_<arch>.deb, of every
# part that is built, installed under /usr, its dependencies read from the binaries.
set(CPACK_PACKAGE_NAME huewhirl)
set(CPACK_PACKAGE_VENDOR "The Huewhirl team")
set(CPACK_PACKAGE_CONTACT "${HUEWHIRL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nested squares and waves set flowing by palette animation")
# The ring's facts are the build's (cmake/RingFacts.cmake).
string(CONFIGURE [=[
Huewhirl draws one figure of nested squares and waving ribbons in a ring of
@HUEWHIRL_RING@ colours into a resizable window, then never draws it again:
@HUEWHIRL_TICKS_PER_SECOND@ times a second the ring turns by @HUEWHIRL_STEP@ entries, and the colours flow through
the figure while its pixels stay as they are. It runs on X11 and Wayland,
HiDPI included.]=] CPACK_PACKAGE_DESCRIPTION @ONLY)
if(TARGET huewhirl-snapshot)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\nhuewhirl-snapshot writes the figure as a PNG picture "
    "or an animated GIF,\nwithout a display.")
endif()
if(TARGET huewhirl-saver)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\nhuewhirl-saver shows the figure for screen saver "
    "daemons.")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${huewhirl_components})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
