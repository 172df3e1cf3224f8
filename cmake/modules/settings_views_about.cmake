# The About category of the settings with its updates section. Its sources join the settings
# views' library (the container builds the tab), so this file must sort after settings_views.cmake.
target_sources(vanto_settings_views PRIVATE
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/AboutSettingsTab.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/AboutSettingsTab.h
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/UpdatesSettingsSection.cpp
  ${CMAKE_SOURCE_DIR}/app/Views/Settings/UpdatesSettingsSection.h)
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/Views/Settings/AboutSettingsTab.cpp
  TARGET_DIRECTORY vanto_settings_views
  PROPERTIES COMPILE_DEFINITIONS VANTO_APP_VERSION="${PROJECT_VERSION}")
target_link_libraries(vanto_settings_views PUBLIC vanto_updates vanto_platform_links)

vanto_test(settings_about_tests
  SOURCES tests/app/Views/Settings/AboutSettingsTabTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_test_coordinator vanto_fakes)

# The symbols the settings' tabs name, drawn from our own set.
vanto_test(settings_symbols_tests
  SOURCES tests/app/Views/Settings/SettingsSymbolsTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_fakes)
