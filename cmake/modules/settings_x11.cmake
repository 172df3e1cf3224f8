# The settings' tabs over the program's own wiring, each in a process of its own on a private X
# server and session bus.

# Recording the global shortcut and its grab, on any key layout, and Privacy's Lock Now.
vanto_test(shortcut_settings_x11_tests
  SOURCES tests/app/AppKit/ShortcutSettingsX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_settings_views vanto_fakes PkgConfig::VANTO_HOTKEY_XCB)

# The tray's update check and the outside links in a development build, against a feed server of
# ours on 127.0.0.1. The update configuration's source, compiled here with a development build's
# constants, takes the place of the library's copy (the linker then never pulls that one in).
vanto_test(update_links_x11_tests
  SOURCES
    tests/app/Updates/UpdateLinksX11Test.cpp
    platform/updates/UpdateConfiguration.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_settings_views vanto_fakes)
if(TARGET update_links_x11_tests)
  target_compile_definitions(update_links_x11_tests PRIVATE
    VANTO_UPDATE_FEED_URL="http://127.0.0.1:8766/appcast.xml"
    VANTO_UPDATE_PUBLIC_KEY="a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s="
    VANTO_ENVIRONMENT="dev")
endif()
