# The global shortcut: key symbols, the hot-key manager and its X11 key grab (keys typed while
# the keyboard is held go to our window as they were, or are typed again through XTest).
pkg_check_modules(VANTO_HOTKEY_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest)

vanto_library(vanto_hotkey
  SOURCES
    core/Services/KeyHelper.cpp
    core/Services/HotKeyManager.cpp
    platform/hotkey/X11GlobalHotKey.cpp
    platform/hotkey/X11HeldKeyDelivery.cpp
    platform/hotkey/ReadableWait.cpp
    platform/hotkey/X11KeysymTable.cpp
  DEPS vanto_base vanto_platform_x11 Qt6::Core PkgConfig::VANTO_HOTKEY_XCB)

vanto_test(hotkey_tests
  SOURCES
    tests/core/Services/KeyHelperTest.cpp
    tests/core/Services/HotKeyManagerTest.cpp
  DEPS vanto_hotkey vanto_fakes)

vanto_test(hotkey_x11_tests
  SOURCES tests/platform/hotkey/X11GlobalHotKeyTest.cpp
  LABELS x11
  DEPS vanto_hotkey)
