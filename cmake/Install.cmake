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
