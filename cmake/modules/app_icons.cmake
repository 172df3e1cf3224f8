# Application icons by desktop-entry id, and the program's own icon.
vanto_library(vanto_app_icons
  SOURCES core/Views/Row/AppIconHelper.cpp
  DEPS vanto_platform_clipboard Qt6::Gui)

vanto_test(app_icons_tests
  SOURCES tests/core/Views/Row/AppIconHelperTest.cpp
  LABELS widgets
  DEPS vanto_app_icons)
