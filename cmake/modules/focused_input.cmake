# The focused text input of another application, found through the accessibility interface
# within a short budget, and where the history panel stands.
vanto_library(vanto_focused_input
  SOURCES
    core/Services/FocusedInputLog.cpp
    core/Services/FocusedInputQueryContext.cpp
    core/Services/AccessibilityAttributes.cpp
    core/Services/FocusedInputGeometryRules.cpp
    core/Services/FocusedElementResolution.cpp
    core/Services/AccessibilityElementSession.cpp
    core/Services/FocusedInputLookup.cpp
    core/Services/FocusedInputLocator.cpp
  DEPS vanto_base Qt6::Core)

vanto_library(vanto_panel_placement
  SOURCES
    app/AppKit/PanelPlacement.cpp
    app/AppKit/PanelInputSnapshot.cpp
  DEPS vanto_focused_input)

vanto_test(focused_input_tests
  SOURCES
    tests/core/Services/AccessibilityAttributesTest.cpp
    tests/core/Services/FocusedElementResolutionTest.cpp
    tests/core/Services/AccessibilityElementSessionTest.cpp
    tests/core/Services/FocusedInputLocatorTest.cpp
  DEPS vanto_focused_input vanto_fakes)

vanto_test(panel_placement_tests
  SOURCES tests/app/AppKit/PanelPlacementTest.cpp
  DEPS vanto_panel_placement)

# The accessibility calls over AT-SPI2 on the accessibility bus.
vanto_library(vanto_platform_accessibility
  SOURCES
    platform/accessibility/AccessibilityAPI.h
    platform/accessibility/AccessibilityValue.h
    platform/accessibility/AccessibilityLog.cpp
    platform/accessibility/AtSpiBus.cpp
    platform/accessibility/AtSpiFocusEvents.cpp
    platform/accessibility/AtSpiAccessibilityTable.cpp
    platform/accessibility/AtSpiAccessibilityLookup.h
    platform/accessibility/AtSpiAccessibilityLookup.cpp
    platform/accessibility/AtSpiAccessibilityLookupFocus.cpp
    platform/accessibility/X11FocusedWindow.cpp
  DEPS vanto_base vanto_platform_x11 Qt6::DBus Qt6::Gui)
target_link_libraries(vanto_platform_accessibility PRIVATE PkgConfig::XCB)

if(VANTO_BUILD_TESTS)
  # A small accessible application that also plays the accessibility bus service and registry.
  add_executable(fake_atspi_application tests/platform/accessibility/FakeAtSpiApplication.cpp)
  target_link_libraries(fake_atspi_application PRIVATE Qt6::DBus PkgConfig::XCB)
  # A Qt line edit with its accessibility bridge on: a toolkit without a focus search.
  add_executable(qt_text_input_client tests/platform/accessibility/QtTextInputClient.cpp)
  target_link_libraries(qt_text_input_client PRIVATE Qt6::Widgets)
endif()

vanto_test(platform_accessibility_dbus_tests
  SOURCES
    tests/platform/accessibility/FakeAtSpiProcess.cpp
    tests/platform/accessibility/AtSpiAccessibilityTableTest.cpp
  LABELS dbus
  MAIN dbus
  ENVIRONMENT "VANTO_FAKE_ATSPI_APP=$<TARGET_FILE:fake_atspi_application>"
  DEPS vanto_platform_accessibility vanto_focused_input Qt6::GuiPrivate)
if(TARGET platform_accessibility_dbus_tests)
  add_dependencies(platform_accessibility_dbus_tests fake_atspi_application)
endif()

# Real text inputs, GTK (zenity) and Qt (a client of ours), on a private desktop: Xvfb, openbox,
# a session bus of the test's own with the accessibility bus on it.
vanto_test(platform_accessibility_desktop_tests
  SOURCES
    tests/platform/accessibility/AtSpiDesktopTest.cpp
  LABELS x11 dbus
  WINDOW_MANAGER
  ENVIRONMENT "VANTO_QT_TEXT_INPUT=$<TARGET_FILE:qt_text_input_client>"
  DEPS vanto_platform_accessibility vanto_focused_input PkgConfig::XCB Qt6::Gui)
if(TARGET platform_accessibility_desktop_tests)
  add_dependencies(platform_accessibility_desktop_tests qt_text_input_client)
endif()

# The lookup against a real GTK entry and a Qt input beside one Peer.Ping to the same application.
if(TARGET vanto_test_support)
  vanto_benchmark(focused_input_lookup_bench
    SOURCES
      bench/FocusedInputLookupBenchmark.cpp
    DEPS vanto_platform_accessibility vanto_focused_input vanto_test_gui Qt6::Gui PkgConfig::XCB)
  if(TARGET focused_input_lookup_bench AND TARGET qt_text_input_client)
    target_compile_definitions(focused_input_lookup_bench
      PRIVATE "VANTO_QT_TEXT_INPUT_PATH=\"$<TARGET_FILE:qt_text_input_client>\"")
    add_dependencies(focused_input_lookup_bench qt_text_input_client)
  endif()
endif()
