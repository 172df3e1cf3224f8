# The paste into the previous application: the window layer (who is in front, activation, the
# synthesised Ctrl+V through XTest), the request gate, the activation wait, the permission's
# recovery and the paste helper.
vanto_library(vanto_platform_windows
  SOURCES
    platform/windows/ApplicationWindows.h
    platform/windows/X11ApplicationWindows.cpp
  DEPS vanto_platform_x11 vanto_platform_clipboard Qt6::Gui Qt6::Widgets)
target_link_libraries(vanto_platform_windows PRIVATE PkgConfig::XCB)

vanto_library(vanto_paste
  SOURCES
    core/Services/PermissionRecoveryController.cpp
    app/Services/paste/PasteResult.h
    app/Services/paste/PasteRequestGate.cpp
    app/Services/paste/PastePanelFocusState.cpp
    app/Services/paste/PasteActivationWaiter.cpp
    app/Services/paste/PasteHelper.cpp
  DEPS vanto_base vanto_platform_windows vanto_platform_clipboard Qt6::Gui)

vanto_test(paste_tests
  SOURCES
    tests/core/Services/PermissionRecoveryControllerTest.cpp
    tests/app/Services/paste/PasteRequestGateTest.cpp
    tests/app/Services/paste/PastePanelFocusStateTest.cpp
    tests/app/Services/paste/PasteActivationWaiterTest.cpp
    tests/app/Services/paste/PasteHelperTest.cpp
  LABELS widgets
  DEPS vanto_paste Qt6::GuiPrivate vanto_fakes)

# Which key pastes the clipboard in an application, by its desktop entry and window class.
vanto_test(platform_windows_tests
  SOURCES
    tests/platform/windows/X11ApplicationWindowsPasteKeyTest.cpp
  LABELS unit
  DEPS vanto_platform_windows)

if(VANTO_BUILD_TESTS)
  # A small X client that records the keys and focus changes its window receives.
  pkg_check_modules(VANTO_XLIB REQUIRED IMPORTED_TARGET x11)
  add_executable(key_recorder_client tests/platform/windows/KeyRecorderClient.cpp)
  target_link_libraries(key_recorder_client PRIVATE PkgConfig::VANTO_XLIB)
endif()

# The window layer against real clients, without a window manager and under openbox.
foreach(variant IN ITEMS "" "_wm")
  set(wm_option)
  if(variant STREQUAL "_wm")
    set(wm_option WINDOW_MANAGER)
  endif()
  vanto_test(platform_windows_x11${variant}_tests
    SOURCES
      tests/platform/windows/X11ApplicationWindowsTest.cpp
      tests/platform/windows/KeyRecorder.cpp
    LABELS x11
    ${wm_option}
    ENVIRONMENT "VANTO_KEY_RECORDER=$<TARGET_FILE:key_recorder_client>"
    DEPS vanto_platform_windows PkgConfig::XCB)
  if(TARGET platform_windows_x11${variant}_tests)
    add_dependencies(platform_windows_x11${variant}_tests key_recorder_client)
  endif()
endforeach()

# A whole paste into a GTK client (zenity) and into terminals (lxterminal, xterm) under openbox,
# and a server without XTest.
vanto_test(paste_x11_tests
  SOURCES
    tests/app/Services/paste/PasteHelperX11Test.cpp
    tests/platform/windows/KeyRecorder.cpp
  LABELS x11
  WINDOW_MANAGER
  ENVIRONMENT "VANTO_KEY_RECORDER=$<TARGET_FILE:key_recorder_client>"
  DEPS vanto_paste Qt6::Widgets)
if(TARGET paste_x11_tests)
  add_dependencies(paste_x11_tests key_recorder_client)
endif()

# The paste with the program as its own process: Xvfb, openbox, a private session bus, xclip,
# xdotool and key-recording clients.
vanto_test(paste_road_tests
  SOURCES
    tests/app/PasteRoadTest.cpp
    tests/platform/windows/KeyRecorder.cpp
  LABELS x11 dbus
  WINDOW_MANAGER
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>" "VANTO_KEY_RECORDER=$<TARGET_FILE:key_recorder_client>"
  DEPS vanto_platform_defaults Qt6::Gui)
if(TARGET paste_road_tests)
  add_dependencies(paste_road_tests vanto key_recorder_client)
endif()
