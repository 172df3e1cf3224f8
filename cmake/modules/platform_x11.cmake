# The X11 pieces that several facilities share: connecting, the root window, atoms and replies;
# the clipboard layer's event connection (owner changes and the active window); the physical key
# positions of the panel's keyboard map.
vanto_library(vanto_platform_x11
  SOURCES
    platform/x11/X11Connection.cpp
    platform/x11/X11EventConnection.cpp
    platform/x11/X11KeyPositions.cpp
  DEPS Qt6::Core Qt6::Gui)
target_link_libraries(vanto_platform_x11 PRIVATE PkgConfig::XCB)

vanto_test(platform_x11_tests
  SOURCES tests/platform/x11/X11ConnectionTest.cpp
  LABELS x11
  DEPS vanto_platform_x11 PkgConfig::XCB)
