# The application shell's system layers: single instance and "show" over D-Bus and the X display, screen lock
# and sleep, desktop notifications, the relaunch helper and the tray item.
vanto_library(vanto_shell_platform
  SOURCES
    platform/session/SingleInstance.cpp
    platform/session/DBusSingleInstance.cpp
    platform/session/X11SelectionSingleInstance.cpp
    platform/session/SessionBoundaryMonitor.h
    platform/session/LogindSessionBoundaryMonitor.cpp
    platform/notifications/NotificationService.h
    platform/notifications/FreedesktopNotificationService.cpp
    platform/session/RelaunchTask.h
    platform/session/ApplicationRelaunchTask.cpp
    platform/tray/StatusItem.h
    platform/tray/QtStatusItem.cpp
  DEPS vanto_base vanto_platform_x11 Qt6::Core Qt6::DBus Qt6::Gui Qt6::Widgets PkgConfig::XCB)

if(VANTO_BUILD_TESTS)
  # Stands in for the application in the relaunch test: records that it started.
  add_executable(vanto_relaunch_stand_in ${CMAKE_SOURCE_DIR}/tests/platform/session/RelaunchStandIn.cpp)
endif()

vanto_test(shell_platform_tests
  ALONE
  SOURCES tests/platform/session/ApplicationRelaunchTaskTest.cpp
  DEPS vanto_shell_platform)
if(TARGET shell_platform_tests)
  add_dependencies(shell_platform_tests vanto_relaunch_stand_in)
  target_compile_definitions(shell_platform_tests PRIVATE
    VANTO_RELAUNCH_STAND_IN="$<TARGET_FILE:vanto_relaunch_stand_in>")
endif()

vanto_test(shell_dbus_tests
  SOURCES
    tests/platform/session/DBusSingleInstanceTest.cpp
    tests/platform/session/LogindSessionBoundaryMonitorTest.cpp
    tests/platform/notifications/FreedesktopNotificationServiceTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_shell_platform)

# One copy per X display through a selection of the display, with no session bus.
vanto_test(shell_x11_single_instance_tests
  SOURCES tests/platform/session/X11SelectionSingleInstanceTest.cpp
  LABELS x11
  MAIN gui
  DEPS vanto_shell_platform vanto_platform_x11 vanto_fakes PkgConfig::XCB)

# The tray item in a real tray (trayer) on the private display. No session bus: the item
# must take the X11 tray, not a D-Bus one.
vanto_test(shell_tray_tests
  SOURCES tests/platform/tray/QtStatusItemTest.cpp
  LABELS x11
  MAIN gui
  DEPS vanto_shell_platform)
