# The application shell's system layers: single instance and "show" over D-Bus, screen lock
# and sleep, desktop notifications, the relaunch helper and the tray item.
vanto_library(vanto_shell_platform
  SOURCES
    platform/SingleInstance.h
    platform/DBusSingleInstance.cpp
    platform/FakeSingleInstance.h
    platform/SessionBoundaryMonitor.h
    platform/LogindSessionBoundaryMonitor.cpp
    platform/FakeSessionBoundaryMonitor.h
    platform/NotificationService.h
    platform/FreedesktopNotificationService.cpp
    platform/FakeNotificationService.h
    platform/RelaunchTask.h
    platform/ApplicationRelaunchTask.cpp
    platform/FakeRelaunchTask.h
    platform/StatusItem.h
    platform/QtStatusItem.cpp
    platform/FakeStatusItem.h
  DEPS vanto_core_kit Qt6::Core Qt6::DBus Qt6::Gui Qt6::Widgets PkgConfig::XCB)

if(VANTO_BUILD_TESTS)
  # Stands in for the application in the relaunch test: records that it started.
  add_executable(vanto_relaunch_stand_in ${CMAKE_SOURCE_DIR}/tests/platform/RelaunchStandIn.cpp)
endif()

vanto_test(shell_platform_tests
  SOURCES tests/platform/ApplicationRelaunchTaskTest.cpp
  DEPS vanto_shell_platform)
if(TARGET shell_platform_tests)
  add_dependencies(shell_platform_tests vanto_relaunch_stand_in)
  target_compile_definitions(shell_platform_tests PRIVATE
    VANTO_RELAUNCH_STAND_IN="$<TARGET_FILE:vanto_relaunch_stand_in>")
endif()

vanto_test(shell_dbus_tests
  SOURCES
    tests/platform/DBusSingleInstanceTest.cpp
    tests/platform/LogindSessionBoundaryMonitorTest.cpp
    tests/platform/FreedesktopNotificationServiceTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_shell_platform)

# The tray item in a real tray (trayer) on the private display. No session bus: the item
# must take the X11 tray, not a D-Bus one.
vanto_test(shell_tray_tests
  SOURCES tests/platform/QtStatusItemTest.cpp
  LABELS x11
  ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vanto-test-session-bus"
  DEPS vanto_shell_platform)
