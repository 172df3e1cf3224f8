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
