# Sanitized builds: every executable carries the sanitizers' options and suppression lists
# (tests/lsan.supp, tests/tsan.supp) in itself, so it behaves the same in and out of CTest.
if(NOT HUEWHIRL_SANITIZE)
  return()
endif()

# The text of a file as a C string literal, one source line a line.
function(huewhirl_c_string variable file)
  file(READ "${file}" text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\\n\"\n         \"" text "${text}")
  set(${variable} "\"${text}\\n\"" PARENT_SCOPE)
endfunction()

huewhirl_c_string(HUEWHIRL_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/lsan.supp")
huewhirl_c_string(HUEWHIRL_TSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/tsan.supp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/tests/lsan.supp" "${PROJECT_SOURCE_DIR}/tests/tsan.supp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.c.in"
               "${CMAKE_BINARY_DIR}/sanitizer_defaults.c" @ONLY)
add_library(huewhirl_sanitizer_defaults OBJECT "${CMAKE_BINARY_DIR}/sanitizer_defaults.c")
# The sanitizers call these before they are set up: they must not be instrumented themselves.
target_compile_options(huewhirl_sanitizer_defaults PRIVATE -fno-sanitize=all)

# Called once every target is defined: the object goes into each executable under dir.
function(huewhirl_link_sanitizer_defaults dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE huewhirl_sanitizer_defaults)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    huewhirl_link_sanitizer_defaults("${subdirectory}")
  endforeach()
endfunction()
