# System sounds: named sounds as freedesktop sound-theme events through libcanberra, and the
# X bell.
pkg_check_modules(VANTO_CANBERRA REQUIRED IMPORTED_TARGET libcanberra)

vanto_library(vanto_platform_sounds
  SOURCES
    platform/sounds/SystemSound.h
    platform/sounds/CanberraSystemSound.cpp
  DEPS vanto_base Qt6::Widgets PkgConfig::VANTO_CANBERRA)

vanto_test(platform_sounds_tests
  SOURCES tests/platform/sounds/CanberraSystemSoundTest.cpp
  LABELS widgets
  DEPS vanto_platform_sounds)
