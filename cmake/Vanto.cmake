# Helpers that every module file uses.
#
#   vanto_library(NAME SOURCES file... [RESOURCES file.qrc...] [DEPS target...])
#   vanto_test(NAME SOURCES file... [DEPS target...] [LABELS unit|widgets|x11|dbus|pam]
#              [MAIN core|gui|dbus|none] [WINDOW_MANAGER] [ENVIRONMENT VAR=value...])
#     x11 tests get a private Xvfb (and openbox with WINDOW_MANAGER) from the gui test main;
#     see tests/support/TestDisplay.h. x11 and dbus tests run on a private session bus of their
#     own (MAIN dbus, the default for them); every other test finds no bus at all.
#   vanto_benchmark(NAME SOURCES file... [DEPS target...])
#
# Paths are relative to the source root, so a module file may gather sources from several folders.

function(vanto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  list(TRANSFORM ARG_RESOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(${name} STATIC ${ARG_SOURCES} ${ARG_RESOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(vanto_test name)
  if(NOT VANTO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "MAIN" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_MAIN)
    set(ARG_MAIN core)
    if("x11" IN_LIST ARG_LABELS OR "dbus" IN_LIST ARG_LABELS)
      # Qt's X11 platform reaches for the session bus (portals, accessibility, the tray).
      set(ARG_MAIN dbus)
    elseif("widgets" IN_LIST ARG_LABELS)
      set(ARG_MAIN gui)
    endif()
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vanto_test_support GTest::gmock)
  if(NOT ARG_MAIN STREQUAL "none")
    target_link_libraries(${name} PRIVATE vanto_test_main_${ARG_MAIN})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "VANTO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "VANTO_BINARY_DIR=${CMAKE_BINARY_DIR}"
    # Never the machine's buses: the dbus main replaces the session bus with a private one.
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vanto-test-session-bus"
    "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/vanto-test-system-bus")
  if("x11" IN_LIST ARG_LABELS)
    list(APPEND env "VANTO_TEST_XVFB=1")
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_WINDOW_MANAGER)
    list(APPEND env "VANTO_TEST_WM=1")
  endif()
  list(APPEND env ${ARG_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

function(vanto_benchmark name)
  if(NOT VANTO_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
