# The colour ring's facts as the program's own code has them (tests/support/ring_facts.cpp, built
# from that code, prints them): HUEWHIRL_RING (its size), HUEWHIRL_STEP, HUEWHIRL_PERIOD,
# HUEWHIRL_TICK_MS and HUEWHIRL_TICKS_PER_SECOND for the documents configured from them, and
# ring.env in the build tree for the scripts. Taken when configuring, as CPack's description is
# fixed then; an edit of the ring's code configures again, so they never go stale.
set(ring_code
  ${PROJECT_SOURCE_DIR}/src/palette/color_ring.cpp
  ${PROJECT_SOURCE_DIR}/src/palette/color_ring.h
  ${PROJECT_SOURCE_DIR}/src/palette/cycler.h
  ${PROJECT_SOURCE_DIR}/tests/support/ring.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ring.h
  ${PROJECT_SOURCE_DIR}/tests/support/ring_facts.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ring_code})
try_run(ring_run ring_compiled
  SOURCES ${PROJECT_SOURCE_DIR}/tests/support/ring_facts.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/ring.cpp
          ${PROJECT_SOURCE_DIR}/src/palette/color_ring.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}/src/platform/include"
  CXX_STANDARD 20
  NO_CACHE
  COMPILE_OUTPUT_VARIABLE ring_compile_output
  RUN_OUTPUT_STDOUT_VARIABLE ring_facts)
if(NOT ring_compiled OR NOT ring_run EQUAL 0)
  message(FATAL_ERROR "Cannot take the colour ring's facts from the program's code:\n"
    "${ring_compile_output}")
endif()
# A Windows build's facts come from Wine, its text lines ending in CR LF.
string(REPLACE "\r" "" ring_facts "${ring_facts}")
foreach(fact IN ITEMS RING STEP PERIOD TICK_MS TICKS_PER_SECOND)
  if(NOT ring_facts MATCHES "(^|\n)${fact}=([0-9]+)\n")
    message(FATAL_ERROR "The colour ring's facts lack ${fact}: ${ring_facts}")
  endif()
  set(HUEWHIRL_${fact} ${CMAKE_MATCH_2})
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/ring.env CONTENT "${ring_facts}" @ONLY)
message(STATUS "The colour ring: ${HUEWHIRL_RING} entries, ${HUEWHIRL_STEP} a tick of "
  "${HUEWHIRL_TICK_MS} ms, as built again after ${HUEWHIRL_PERIOD} ticks")
