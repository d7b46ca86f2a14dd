# What `cmake --install` puts where, under CMAKE_INSTALL_PREFIX (or --prefix) and DESTDIR, in the
# GNU layout, by component: Runtime (the program with its desktop integration), Tools
# (huewhirl-snapshot) and Saver (the display hack). Each comes with its manual page, compressed
# as distributions keep them, and with the licence and changelog.
include(GNUInstallDirs)
set(huewhirl_data ${PROJECT_SOURCE_DIR}/data)
set(huewhirl_components)

# The installed texts that give the ring's facts (cmake/RingFacts.cmake) take them from the
# build: data/FILE with @HUEWHIRL_RING@ and the like filled in, as ${PROJECT_BINARY_DIR}/data/FILE.
# A name configure_file does not know would become nothing, silently: each must be defined.
function(huewhirl_ring_text file)
  file(STRINGS ${huewhirl_data}/${file} lines REGEX "@[A-Za-z_]+@")
  string(REGEX MATCHALL "@[A-Za-z_]+@" names "${lines}")
  foreach(name IN LISTS names)
    string(REPLACE "@" "" name ${name})
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "data/${file} names @${name}@, which the build does not define")
    endif()
  endforeach()
  configure_file(${huewhirl_data}/${file} ${PROJECT_BINARY_DIR}/data/${file} @ONLY)
endfunction()

# huewhirl_man_page(PAGE COMPONENT): data/PAGE with the ring's facts, gzipped (-9n: no name or
# time, so reproducible) into its section's directory.
function(huewhirl_man_page page component)
  string(REGEX MATCH "[0-9]$" section ${page})
  huewhirl_ring_text(${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/data/${page} > ${compressed}
    DEPENDS ${PROJECT_BINARY_DIR}/data/${page}
    COMMENT "Compressing the manual page ${page}")
  add_custom_target(man-${page} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endfunction()

if(TARGET huewhirl)
  list(APPEND huewhirl_components Runtime)
  install(TARGETS huewhirl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  install(FILES ${huewhirl_data}/${HUEWHIRL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
  install(FILES ${huewhirl_data}/${HUEWHIRL_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
  huewhirl_ring_text(${HUEWHIRL_APP_ID}.metainfo.xml)
  install(FILES ${PROJECT_BINARY_DIR}/data/${HUEWHIRL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Runtime)
  huewhirl_man_page(huewhirl.1 Runtime)
endif()

if(TARGET huewhirl-snapshot)
  list(APPEND huewhirl_components Tools)
  install(TARGETS huewhirl-snapshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  huewhirl_man_page(huewhirl-snapshot.1 Tools)
endif()

# The display hack where screen saver daemons look: the program among their hacks, its settings
# description (label, text and settings) for their settings dialog, its entry in the desktop's
# screen saver list, and its manual page in section 6, beside theirs.
if(TARGET huewhirl-saver)
  list(APPEND huewhirl_components Saver)
  install(TARGETS huewhirl-saver RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
          COMPONENT Saver)
  huewhirl_ring_text(huewhirl-saver.xml)
  install(FILES ${PROJECT_BINARY_DIR}/data/huewhirl-saver.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config COMPONENT Saver)
  # The desktop's screen saver list (as Debian's own hacks have it) names the program by its full
  # path, known only when installing: the prefix may be given then (--prefix, CPack's /usr).
  set(saver_desktop ${PROJECT_BINARY_DIR}/huewhirl-saver.desktop)
  install(CODE "
    set(libexec \"${CMAKE_INSTALL_LIBEXECDIR}\")
    if(NOT IS_ABSOLUTE \"\${libexec}\")
      set(libexec \"\${CMAKE_INSTALL_PREFIX}/\${libexec}\")
    endif()
    set(HUEWHIRL_SAVER_PATH \"\${libexec}/xscreensaver/huewhirl-saver\")
    configure_file(${huewhirl_data}/huewhirl-saver.desktop.in ${saver_desktop} @ONLY)"
    COMPONENT Saver)
  install(FILES ${saver_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers
          COMPONENT Saver)
  huewhirl_man_page(huewhirl-saver.6 Saver)
endif()

# The licence in Debian's machine-readable form (its text is LICENSE's) and the changelog, in the
# documentation directory, with whichever part is installed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " HUEWHIRL_LICENCE_BODY "${licence}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${changelog})
foreach(component IN LISTS huewhirl_components)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT ${component})
endforeach()

# `cmake --install --component` with a name that is none of these would install nothing, silently.
install(CODE "
  set(known ${huewhirl_components})
  list(FIND known \"\${CMAKE_INSTALL_COMPONENT}\" index)
  if(CMAKE_INSTALL_COMPONENT AND index EQUAL -1)
    string(REPLACE \";\" \", \" known \"\${known}\")
    message(FATAL_ERROR \"No install component \${CMAKE_INSTALL_COMPONENT}: there are \${known}.\")
  endif()" ALL_COMPONENTS)
