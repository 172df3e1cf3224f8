# The General category of the settings. Its sources join the settings views' library (the
# container builds the tab), so this file must sort after settings_views.cmake.
target_sources(vanto_settings_views PRIVATE
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GeneralSettingsTab.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/ClipboardHistorySettingsSection.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/AccessibilityPermissionNotice.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GeneralSymbols.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/MenuBarClickSelector.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/SettingsCapsuleButton.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/SettingsCapsuleButton.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GettingStartedSettingsSection.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/MenuBarClickSelector.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GettingStartedSettingsSection.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GeneralSymbols.qrc
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/AccessibilityPermissionNotice.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/GeneralSettingsTab.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/ClipboardHistorySettingsSection.h)
target_link_libraries(vanto_settings_views PUBLIC vanto_capture_pause vanto_coordinator vanto_paste vanto_shell)

vanto_test(settings_general_tests
  SOURCES
    tests/app/Views/Settings/GeneralSettingsTabTest.cpp
    tests/app/Views/Settings/AccessibilityPermissionNoticeTest.cpp
    tests/app/Views/Settings/MenuBarClickSelectorTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_user_presence_fake vanto_test_coordinator vanto_fakes)

# The memory-limit flow over the real store and coordinator; apart, because filling the history
# with large texts takes most of the time.
vanto_test(settings_memory_limit_tests
  SOURCES tests/app/Views/Settings/MemoryLimitFlowTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_user_presence_fake vanto_test_coordinator vanto_fakes)

# The General tab over the program's own wiring, on an X server without XTest.
vanto_test(general_settings_x11_tests
  SOURCES tests/app/AppKit/GeneralSettingsX11Test.cpp
  LABELS x11 dbus
  MAIN none
  DEPS vanto_test_program vanto_app_shell vanto_settings_views vanto_fakes vanto_test_gui)
