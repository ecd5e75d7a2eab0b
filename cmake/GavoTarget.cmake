# Common settings of every Gavo target: warnings, sanitizers, include root.
function(gavo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(GAVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(GAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Floors.cmake)

# The floor number of the src/ folder a CMakeLists.txt lives in.
function(gavo_floor_of_directory directory out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${directory})
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  list(FIND GAVO_FLOORS "${folder}" floor)
  if(floor EQUAL -1)
    message(FATAL_ERROR "src/${folder} is not a floor: add it to cmake/Floors.cmake")
  endif()
  set(${out} ${floor} PARENT_SCOPE)
endfunction()

# A library may link only Gavo libraries already defined on its own floor or a lower one.
function(gavo_check_floor_links name floor)
  foreach(dependency ${ARGN})
    if(NOT dependency MATCHES "^gavo_")
      continue()
    endif()
    if(NOT TARGET ${dependency})
      message(FATAL_ERROR "${name} links ${dependency}, which is defined later: a higher floor?")
    endif()
    get_target_property(dependency_floor ${dependency} GAVO_FLOOR)
    if(dependency_floor GREATER floor)
      list(GET GAVO_FLOORS ${floor} here)
      list(GET GAVO_FLOORS ${dependency_floor} there)
      message(FATAL_ERROR "${name} (src/${here}) links ${dependency} of the higher floor src/${there}")
    endif()
  endforeach()
endfunction()

# gavo_library(NAME SOURCES... [DEPENDS targets...] [PRIVATE_DEPENDS targets...])
# One static library per subsystem; its public headers are included as "folder/header.h"
# relative to src/.
function(gavo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  gavo_floor_of_directory(${CMAKE_CURRENT_SOURCE_DIR} floor)
  gavo_check_floor_links(${name} ${floor} ${ARG_DEPENDS} ${ARG_PRIVATE_DEPENDS})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES GAVO_FLOOR ${floor})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  gavo_target_defaults(${name})
endfunction()

# gavo_test(NAME SOURCES... DEPENDS targets... [LABELS labels...])
function(gavo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE GAVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gavo_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GAVO_NO_BOXES=1" LABELS "${ARG_LABELS}")
endfunction()

# gavo_pixel_test(NAME SOURCES... DEPENDS targets...)
# A test that draws through the OpenGL driver: under an X virtual frame buffer on Mesa's
# software rasteriser where xvfb-run exists. The test skips, saying why, where no display with
# OpenGL can be had. Xvfb must not reset when its last client leaves, or an engine restart finds
# no server for a moment; the tests share one lock so that only one server runs at a time.
function(gavo_pixel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  gavo_target_defaults(${name})
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    # Each pixel test looks for a free X server number from a start of its own: xvfb-run
    # picks the first free one without a lock, so two tests starting together from the same
    # number could pick the same server and one would fail to start.
    get_property(count GLOBAL PROPERTY GAVO_PIXEL_TESTS)
    if(NOT count)
      set(count 0)
    endif()
    math(EXPR server "100 + ${count} * 4")
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY GAVO_PIXEL_TESTS ${count})
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -n ${server} -s "-screen 0 1024x768x24 -noreset"
             $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  # Mesa's driver keeps allocations to process end, which the leak checker would report.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GAVO_NO_BOXES=1;ASAN_OPTIONS=detect_leaks=0"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
