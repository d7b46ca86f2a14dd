# What `cmake --install` puts where: the program and its desktop integration, under
# CMAKE_INSTALL_PREFIX (or --prefix) and DESTDIR, in the GNU layout.
include(GNUInstallDirs)

if(TARGET huewhirl)
  install(TARGETS huewhirl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/${HUEWHIRL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/${HUEWHIRL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/${HUEWHIRL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The display hack where screen saver daemons look: the program among their hacks, its settings
# description (label and text) for their settings dialog, and its manual page in section 6.
if(TARGET huewhirl-saver)
  install(TARGETS huewhirl-saver RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/huewhirl-saver.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../data/huewhirl-saver.6
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
