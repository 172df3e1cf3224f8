# The focused text input of another application, found through the accessibility interface
# within a short budget, and where the history panel stands.
vanto_library(vanto_focused_input
  SOURCES
    core/Services/FocusedInputQueryContext.cpp
    core/Services/AccessibilityAttributes.cpp
    core/Services/FocusedInputGeometryRules.cpp
    core/Services/FocusedElementResolution.cpp
    core/Services/AccessibilityElementSession.cpp
    core/Services/FocusedInputLookup.cpp
    core/Services/FocusedInputLocator.cpp
    platform/accessibility/FakeAccessibilityTable.cpp
  DEPS vanto_core_kit Qt6::Core)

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
  DEPS vanto_focused_input)

vanto_test(panel_placement_tests
  SOURCES tests/app/AppKit/PanelPlacementTest.cpp
  DEPS vanto_panel_placement)
