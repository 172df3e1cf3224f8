# The Shortcuts and Privacy categories' tests; its sources are part of vanto_settings_views, whose container
# builds the tab.
vanto_test(settings_shortcuts_tests
  SOURCES
    tests/app/Views/Settings/ShortcutRecorderTest.cpp
    tests/app/Views/Settings/ShortcutsSettingsTabTest.cpp
    tests/app/Views/Settings/SettingsApplicationIconTest.cpp
    tests/app/Views/Settings/PrivacySettingsTabTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_hotkey vanto_fakes)
