# Whether a compositing manager runs (the owner of _NET_WM_CM_S<n>), for the windows that paint
# translucent pixels.
vanto_library(vanto_platform_compositor
  SOURCES
    platform/compositor/CompositorWatch.h
    platform/compositor/X11CompositorWatch.cpp
  DEPS vanto_platform_x11 Qt6::Gui)
target_link_libraries(vanto_platform_compositor PRIVATE PkgConfig::XCB)

# The watch on a private X server: an owner of our own, and xcompmgr starting and stopping.
pkg_check_modules(XCB_SHAPE REQUIRED IMPORTED_TARGET xcb-shape)
vanto_test(platform_compositor_x11_tests
  SOURCES tests/platform/compositor/X11CompositorWatchTest.cpp
  LABELS x11
  DEPS vanto_platform_compositor PkgConfig::XCB PkgConfig::XCB_SHAPE Qt6::Gui)
