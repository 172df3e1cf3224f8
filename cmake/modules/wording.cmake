# How texts read on this desktop: shortcut hints written as Qt's menus show keys here, and the
# checks that keep other desktops' words out of what the program shows.
vanto_library(vanto_shortcut_hint
  SOURCES
    core/Views/ShortcutHint.h
    core/Views/ShortcutHint.cpp
  DEPS Qt6::Gui)

vanto_test(shortcut_hint_tests
  SOURCES tests/core/Views/ShortcutHintTest.cpp
  DEPS vanto_shortcut_hint)

# The shipped English table and the sources' texts. The sources of app/ and core/ are gathered
# at build time, so that sources added later are read too.
if(VANTO_BUILD_TESTS)
  file(GLOB_RECURSE vanto_text_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
       ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h
       ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/core/*.h)
  list(SORT vanto_text_sources)
  list(TRANSFORM vanto_text_sources REPLACE "(.+)" "    \"\\1\",")
  list(JOIN vanto_text_sources "\n" vanto_text_source_rows)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/text_table/TextTableSources.h
       CONTENT "#pragma once\n\n#define VANTO_TEXT_SOURCE_ROOT \"${CMAKE_SOURCE_DIR}\"\n\ninline constexpr const char *textTableSources[] = {\n${vanto_text_source_rows}\n};\n"
       @ONLY)
endif()

vanto_test(text_table_tests
  ALONE
  SOURCES
    tests/app/Resources/TextTableTest.cpp
    tests/app/Resources/SourceLiterals.cpp
  DEPS vanto_history_model vanto_editor_labels vanto_shortcut_hint)
if(TARGET text_table_tests)
  target_include_directories(text_table_tests PRIVATE ${CMAKE_BINARY_DIR}/generated/text_table)
endif()

# Everything the running program shows, walked on a private X server over its own wiring.
vanto_test(visible_wording_x11_tests
  SOURCES tests/app/AppKit/VisibleWordingX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_fakes)
