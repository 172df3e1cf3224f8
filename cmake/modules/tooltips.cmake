# The tooltip engine's values, timing and placement: plain values and geometry, free of windows.
vanto_library(vanto_tooltip_models
  SOURCES
    core/Views/TooltipSide.h
    core/Views/TooltipContent.cpp
    core/Views/TooltipFeedback.cpp
    core/Views/TooltipConfiguration.cpp
    core/Views/DynamicColor.cpp
    core/Views/ViewAppearance.cpp
    core/Views/TooltipStyle.cpp
    core/Views/TooltipRenderContext.h
    core/Views/TooltipSurface.cpp
    core/Views/TooltipScheduler.cpp
    core/Views/TooltipTimingController.cpp
    core/Views/TooltipPlacement.cpp
  DEPS vanto_base Qt6::Gui Qt6::Widgets)

vanto_test(tooltip_models_tests
  SOURCES
    tests/core/Views/TooltipModelsTest.cpp
    tests/core/Views/TooltipSurfaceTest.cpp
    tests/core/Views/TooltipTimingControllerTest.cpp
    tests/core/Views/TooltipPlacementTest.cpp
  DEPS vanto_tooltip_models)

# The desktop's accessibility preferences (reduce motion, increased contrast).
vanto_library(vanto_desktop_preferences
  SOURCES
    platform/preferences/DesktopPreferences.h
    platform/preferences/PortalDesktopPreferences.cpp
  DEPS vanto_platform_portal Qt6::Core Qt6::DBus)

vanto_test(desktop_preferences_dbus_tests
  SOURCES tests/platform/preferences/PortalDesktopPreferencesTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_desktop_preferences Qt6::DBus)

# The engine over Qt Widgets: anchors, hosts, the coordinator and its panel, the default bubble,
# our own symbol drawings; the popover window beside them.
find_package(Qt6 REQUIRED COMPONENTS Svg)
vanto_library(vanto_tooltips
  SOURCES
    core/AppKit/ScreenGeometry.cpp
    core/Views/SymbolImage.cpp
    core/Views/TooltipDefaultView.cpp
    core/Views/TooltipHost.cpp
    core/Views/TooltipAnchor.cpp
    core/Views/TooltipPanel.cpp
    core/Views/TooltipCoordinator.cpp
    core/Views/PopoverWindow.cpp
  RESOURCES core/Views/Symbols.qrc
  DEPS vanto_tooltip_models vanto_desktop_preferences vanto_platform_compositor vanto_base Qt6::Widgets Qt6::Svg)

vanto_test(tooltip_widgets_tests
  SOURCES
    tests/core/Views/TooltipTestWorld.h
    tests/core/Views/TooltipAnchorTest.cpp
    tests/core/Views/TooltipCoordinatorTest.cpp
    tests/core/Views/TooltipDefaultViewTest.cpp
    tests/core/Views/PopoverWindowTest.cpp
    tests/core/Views/SymbolImageCacheTest.cpp
    tests/core/AppKit/ScreenGeometryTest.cpp
  LABELS widgets
  DEPS vanto_tooltips vanto_fakes)

vanto_test(tooltip_x11_tests
  SOURCES
    tests/core/Views/TooltipTestWorld.h
    tests/core/Views/TooltipFocusX11Test.cpp
  LABELS x11
  WINDOW_MANAGER
  DEPS vanto_tooltips PkgConfig::XCB vanto_fakes)
