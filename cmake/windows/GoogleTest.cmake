# GoogleTest for the Windows tests, from Debian's googletest sources (/usr/src/googletest), built
# with the cross compiler (it names them GTest::gtest and GTest::gtest_main itself).
set(HUEWHIRL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${HUEWHIRL_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  huewhirl_missing(BUILD_TESTING "GoogleTest's sources" googletest)
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${HUEWHIRL_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# Its own code is not ours to hold to our warnings.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS -w)
