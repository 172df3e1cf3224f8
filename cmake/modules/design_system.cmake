# The panel's design tokens, the shared small views (key caps, checkerboard, settings icons) and
# the application's tooltip host.
vanto_library(vanto_design_system
  SOURCES
    app/Views/DesignTokens.cpp
    app/Views/KeyCapView.cpp
    app/Views/CheckerboardPattern.cpp
    app/Views/SettingsIcon.cpp
  DEPS vanto_preview_media vanto_tooltips Qt6::Widgets)

vanto_library(vanto_tooltip_style
  SOURCES app/Views/Components/VantoTooltipHost.cpp
  DEPS vanto_design_system vanto_tooltips vanto_settings)

vanto_test(design_system_tests
  SOURCES
    tests/app/Views/DesignTokensTest.cpp
    tests/app/Views/SmallViewsTest.cpp
    tests/app/Views/Components/VantoTooltipHostTest.cpp
  LABELS widgets
  DEPS vanto_tooltip_style vanto_platform_defaults vanto_login_item vanto_appearance vanto_fakes)
