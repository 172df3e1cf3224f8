# The settings' tabs over the program's own wiring, each in a process of its own on a private X
# server and session bus.

# Recording the global shortcut and its grab, on any key layout, and Privacy's Lock Now.
vanto_test(shortcut_settings_x11_tests
  SOURCES tests/app/AppKit/ShortcutSettingsX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_app_shell vanto_settings_views vanto_fakes PkgConfig::VANTO_HOTKEY_XCB)

