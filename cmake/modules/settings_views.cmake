# The settings mode of the panel: the container with its category bar, the widgets the tabs
# share, the segmented pickers and the Appearance tab.
vanto_library(vanto_settings_views
  SOURCES
    app/Views/Settings/SettingsWidgets.cpp
    app/Views/Settings/SettingsLabelSet.cpp
    app/Views/Settings/SegmentedControls.cpp
    app/Views/Settings/AppearanceSettingsTab.cpp
    app/Views/Settings/ShortcutRecorder.cpp
    app/Views/Settings/ShortcutsSettingsTab.cpp
    app/Views/Settings/SettingsApplicationIcon.cpp
    app/Views/Settings/PrivacySettingsTab.cpp
    app/Views/Settings/PrivacySettingsTabDisclosure.cpp
    app/Views/Settings/SettingsContainerView.cpp
  RESOURCES app/Views/Settings/SettingsSymbols.qrc
  DEPS vanto_settings_layout vanto_design_system vanto_tooltips vanto_settings vanto_navigation vanto_desktop_preferences
       vanto_hotkey vanto_app_icons vanto_capture vanto_platform_clipboard vanto_file_dialogs Qt6::Widgets)

vanto_test(settings_views_tests
  SOURCES
    tests/app/Views/Settings/SettingsContainerViewTest.cpp
    tests/app/Views/Settings/SegmentedControlsTest.cpp
    tests/app/Views/Settings/AppearanceSettingsTabTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_user_presence_fake vanto_test_coordinator vanto_fakes)

# The settings mode over the program's own wiring, on a private X server and session bus.
vanto_test(settings_mode_x11_tests
  SOURCES tests/app/AppKit/SettingsModeX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_settings_views vanto_fakes)

# Entering the settings and switching through the categories: the GUI thread's longest stall per
# step, beside entering the list.
if(TARGET vanto_test_coordinator)
  vanto_benchmark(settings_switch_bench
    SOURCES
      bench/app/Views/SettingsSwitchBench.cpp
      bench/OffscreenWidgetsBenchmarkMain.cpp
    DEPS vanto_settings_views vanto_history_views vanto_user_presence_fake vanto_test_coordinator)
endif()
