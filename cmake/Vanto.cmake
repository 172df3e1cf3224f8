# Helpers that every module file uses.
#
#   vanto_library(NAME SOURCES file... [RESOURCES file.qrc...] [DEPS target...])
#   vanto_test(NAME SOURCES file... [DEPS target...] [LABELS unit|widgets|x11|dbus|pam]
#              [MAIN core|gui|dbus|none] [WINDOW_MANAGER] [ALONE] [ENVIRONMENT VAR=value...])
#     x11 tests get a private Xvfb (and openbox with WINDOW_MANAGER) from the gui test main;
#     see tests/support/TestDisplay.h. x11 and dbus tests run on a private session bus of their
#     own (MAIN dbus, the default for them); every other test finds no bus at all.
#   vanto_benchmark(NAME SOURCES file... [DEPS target...])
#
# Paths are relative to the source root, so a module file may gather sources from several folders.

# Precompiled headers: the standard and Qt headers most sources include (and GoogleTest's, for
# tests) are parsed once per build rather than once per batch. Four sets, each built once by a
# host target and reused: Qt Core alone, or with Gui and Widgets; with GoogleTest or without. A
# target takes the Widgets set only when it links them, so a Core library sees no widget. A set
# that does not fit a target is ignored, and -Winvalid-pch says so.
set(VANTO_PCH_CORE <algorithm> <chrono> <functional> <memory> <optional> <vector>
    <QByteArray> <QCoreApplication> <QFile> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList>
    <QTimer> <QUuid>)
set(VANTO_PCH_GUI ${VANTO_PCH_CORE} <QApplication> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu>
    <QPainter> <QPainterPath> <QPushButton> <QVBoxLayout> <QWidget>)
set(VANTO_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

function(vanto_use_precompiled_headers target kind)
  if(NOT VANTO_PRECOMPILED_HEADERS)
    return()
  endif()
  set(host vanto_pch_${kind})
  if(NOT TARGET ${host})
    set(empty ${CMAKE_BINARY_DIR}/pch/Empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "")
    endif()
    add_library(${host} STATIC ${empty})
    if(kind MATCHES "gui")
      target_link_libraries(${host} PRIVATE Qt6::Widgets)
      set(headers ${VANTO_PCH_GUI})
    else()
      target_link_libraries(${host} PRIVATE Qt6::Core)
      set(headers ${VANTO_PCH_CORE})
    endif()
    if(kind MATCHES "test")
      target_link_libraries(${host} PRIVATE GTest::gmock)
      list(APPEND headers ${VANTO_PCH_TEST})
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# Whether a target with these dependencies links Qt's widgets: directly, or through a library
# declared before it.
function(vanto_links_widgets result)
  set(${result} OFF PARENT_SCOPE)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6::(Widgets|SvgWidgets)$")
      set(${result} ON PARENT_SCOPE)
      return()
    elseif(TARGET ${dep} AND dep MATCHES "^vanto_")
      get_target_property(widgets ${dep} VANTO_LINKS_WIDGETS)
      if(widgets)
        set(${result} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

function(vanto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  list(TRANSFORM ARG_RESOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(${name} STATIC ${ARG_SOURCES} ${ARG_RESOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vanto_links_widgets(widgets ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES VANTO_LINKS_WIDGETS ${widgets})
  if(widgets)
    vanto_use_precompiled_headers(${name} gui)
  else()
    vanto_use_precompiled_headers(${name} core)
  endif()
endfunction()

# Tests of one layer with the same main share one program: each test named here is still a CTest
# test of its own, run in a process of its own with a filter on its suites, but the program is
# compiled and linked once. A test stays a program of its own (ALONE) where it builds product
# sources of its own or needs its own compile settings; `ninja <test name>` builds either.
function(vanto_test name)
  if(NOT VANTO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW_MANAGER;ALONE" "MAIN" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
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

  set(layer "")
  set(alone ${ARG_ALONE})
  if(ARG_MAIN STREQUAL "none")
    set(alone ON)
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT source MATCHES "^${CMAKE_SOURCE_DIR}/tests/([a-z]+)/")
      set(alone ON)
    elseif(NOT layer)
      set(layer ${CMAKE_MATCH_1})
    endif()
  endforeach()

  set(command)
  if(alone)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vanto_test_support GTest::gmock)
    if(NOT ARG_MAIN STREQUAL "none")
      target_link_libraries(${name} PRIVATE vanto_test_main_${ARG_MAIN})
    endif()
    if(ARG_MAIN STREQUAL "gui" OR ARG_MAIN STREQUAL "dbus")
      vanto_use_precompiled_headers(${name} test_gui)
    else()
      vanto_use_precompiled_headers(${name} test_core)
    endif()
    set(command ${name})
  else()
    set(program vanto_${layer}_${ARG_MAIN}_tests)
    if(NOT TARGET ${program})
      add_executable(${program})
      target_link_libraries(${program} PRIVATE vanto_test_support GTest::gmock vanto_test_main_${ARG_MAIN})
      if(ARG_MAIN STREQUAL "core")
        vanto_use_precompiled_headers(${program} test_core)
      else()
        vanto_use_precompiled_headers(${program} test_gui)
      endif()
    endif()
    target_link_libraries(${program} PRIVATE ${ARG_DEPS})
    # The suites each source defines; a suite belongs to one source of the program, so that each
    # test's filter selects its own tests and no other's.
    set(patterns)
    foreach(source IN LISTS ARG_SOURCES)
      get_property(owner GLOBAL PROPERTY VANTO_TEST_SOURCE_OF_${program}_${source})
      if(NOT owner)
        set_property(GLOBAL PROPERTY VANTO_TEST_SOURCE_OF_${program}_${source} ${name})
        target_sources(${program} PRIVATE ${source})
      endif()
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      file(READ ${source} text)
      string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+" found "${text}")
      foreach(match IN LISTS found)
        string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${match}")
        get_property(suite_source GLOBAL PROPERTY VANTO_TEST_SUITE_OF_${program}_${suite})
        if(suite_source AND NOT suite_source STREQUAL source)
          message(SEND_ERROR "The test suite ${suite} is defined in ${suite_source} and in ${source}, "
                              "which share the program ${program}: rename one of them.")
        endif()
        set_property(GLOBAL PROPERTY VANTO_TEST_SUITE_OF_${program}_${suite} ${source})
        list(APPEND patterns "${suite}.*" "*/${suite}.*" "${suite}/*")
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES patterns)
    if(NOT patterns)
      message(FATAL_ERROR "The test ${name} defines no test suite.")
    endif()
    list(JOIN patterns ":" filter)
    set(command ${program} --gtest_filter=${filter})
    # Keeps `ninja <test name>` and the module files' dependencies of a test working.
    add_custom_target(${name})
    add_dependencies(${name} ${program})
  endif()

  add_test(NAME ${name} COMMAND ${command})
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
  vanto_links_widgets(widgets ${ARG_DEPS})
  if(widgets)
    vanto_use_precompiled_headers(${name} gui)
  else()
    vanto_use_precompiled_headers(${name} core)
  endif()
endfunction()
