# The panel's content as the program builds it, over the process-wide services on fakes.
vanto_test(panel_content_tests
  SOURCES tests/app/AppKit/PanelContentTest.cpp
  LABELS widgets dbus
  DEPS vanto_test_panel vanto_history_panel vanto_settings_views vanto_fakes)
