# The X11 pieces that several facilities share: the clipboard layer's event connection (owner
# changes and the active window) and the physical key positions of the panel's keyboard map.
vanto_library(vanto_platform_x11
  SOURCES
    platform/x11/X11EventConnection.cpp
    platform/x11/X11KeyPositions.cpp
  DEPS Qt6::Core Qt6::Gui)
target_link_libraries(vanto_platform_x11 PRIVATE PkgConfig::XCB)
