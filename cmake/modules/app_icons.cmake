# Application icons by desktop-entry id, and the program's own icon.
vanto_library(vanto_app_icons
  SOURCES core/Views/Row/AppIconHelper.cpp
  DEPS vanto_platform_clipboard Qt6::Gui)

vanto_test(app_icons_tests
  SOURCES tests/core/Views/Row/AppIconHelperTest.cpp
  LABELS widgets
  DEPS vanto_app_icons)

vanto_benchmark(app_icon_bench
  SOURCES bench/core/Views/AppIconLookupBench.cpp
  DEPS vanto_app_icons)

vanto_test(app_own_icon_tests
  SOURCES
    tests/core/Views/Row/AppOwnIconTest.cpp
    app/Resources/app_icon.qrc
  LABELS widgets
  DEPS vanto_app_icons)

# The program carries its own icon; start-up sets it as the application's icon.
if(TARGET vanto)
  target_sources(vanto PRIVATE ${CMAKE_SOURCE_DIR}/app/Resources/app_icon.qrc)
  target_link_libraries(vanto PRIVATE vanto_app_icons vanto_tooltips vanto_desktop_preferences)
endif()
