# The running program: the entry point, the application delegate with its start-up order and
# termination, the choice of the Linux implementations, and the quit question.
vanto_library(vanto_app_shell
  SOURCES
    app/AppKit/HistoryPanelControl.h
    app/AppKit/PreviewWindowQuitHandle.h
    app/AppKit/QuitConfirmationController.cpp
    app/AppKit/AppDelegate.cpp
    app/AppKit/SystemPlatform.cpp
    platform/session/TerminationSignalNotifier.cpp
  DEPS vanto_shell vanto_update_shell vanto_shell_platform vanto_coordinator vanto_capture vanto_navigation vanto_history_access
       vanto_hidden_items vanto_settings vanto_hotkey vanto_capture_pause vanto_paste vanto_base
       vanto_platform_accessibility vanto_history_panel vanto_platform_compositor Qt6::Widgets)

add_executable(vanto app/main.cpp)
target_link_libraries(vanto PRIVATE vanto_app_shell)

vanto_test(termination_signal_tests
  SOURCES tests/platform/session/TerminationSignalNotifierTest.cpp
  LABELS unit
  DEPS vanto_app_shell)

vanto_test(quit_confirmation_tests
  SOURCES tests/app/AppKit/QuitConfirmationControllerTest.cpp
  LABELS widgets
  DEPS vanto_app_shell)

# The start-up order and termination over fakes: settings in memory, a fake clipboard, tray,
# hot-key service, notifications, single instance and session monitor.
vanto_test(app_delegate_tests
  SOURCES
    tests/app/AppKit/AppDelegateLaunchTest.cpp
    tests/app/AppKit/AppDelegateTerminationTest.cpp
    tests/app/AppKit/AppDelegateKeysTest.cpp
  LABELS widgets
  DEPS vanto_app_shell vanto_user_presence_fake vanto_platform_defaults vanto_login_item vanto_appearance
       vanto_test_panel)

# The program's own wiring in this process, on a private X server and session bus.
vanto_test(app_startup_x11_tests
  SOURCES tests/app/AppKit/AppStartupX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_fakes)

# The program as its own process: in a real tray (trayer), with a notification server, a second
# start and SIGTERM.
vanto_test(vanto_process_tests
  SOURCES tests/app/VantoProcessTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_capture_pause vanto_platform_defaults Qt6::DBus Qt6::Widgets)
if(TARGET vanto_process_tests)
  add_dependencies(vanto_process_tests vanto)
endif()

vanto_test(hostile_content_road_tests
  SOURCES tests/app/HostileContentRoadTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>" "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_platform_defaults Qt6::DBus Qt6::Widgets)
if(TARGET hostile_content_road_tests)
  add_dependencies(hostile_content_road_tests vanto clipboard_owner_client)
endif()

# SIGTERM while a 10 MB HTML preview is being built, and the panel's round trip with a flood of
# marks in the history beside one with a plain line.
if(TARGET vanto_test_support AND TARGET vanto)
  vanto_benchmark(hostile_content_bench
    SOURCES bench/app/HostileContentBenchmark.cpp
    DEPS vanto_platform_defaults vanto_test_gui Qt6::Gui Qt6::DBus)
  if(TARGET hostile_content_bench)
    target_compile_definitions(hostile_content_bench PRIVATE "VANTO_EXECUTABLE_PATH=\"$<TARGET_FILE:vanto>\""
                                                            "VANTO_OWNER_CLIENT_PATH=\"$<TARGET_FILE:clipboard_owner_client>\"")
    add_dependencies(hostile_content_bench vanto clipboard_owner_client)
  endif()
endif()

# A copy kept by the program as its own process, to the tray's flash, beside xclip and a bare
# client reading the same copy from the same owner.
if(TARGET vanto_test_support AND TARGET vanto)
  vanto_benchmark(capture_to_flash_bench
    SOURCES bench/app/CaptureToFlashBenchmark.cpp bench/SelectionOwner.cpp
    DEPS vanto_platform_defaults vanto_test_gui PkgConfig::XCB Qt6::Gui Qt6::DBus)
  if(TARGET capture_to_flash_bench)
    target_compile_definitions(capture_to_flash_bench PRIVATE "VANTO_EXECUTABLE_PATH=\"$<TARGET_FILE:vanto>\"")
    add_dependencies(capture_to_flash_bench vanto)
  endif()
endif()

# Resident memory of the program as its own process under 1,000 distinct 10 KB copies and 100 MB
# of 20 KB copies through the X clipboard.
if(TARGET vanto_test_support AND TARGET vanto)
  vanto_benchmark(history_resident_memory_bench
    SOURCES bench/app/HistoryResidentMemoryBenchmark.cpp bench/SelectionOwner.cpp
    DEPS vanto_platform_defaults vanto_test_gui Qt6::Gui Qt6::DBus PkgConfig::XCB)
  if(TARGET history_resident_memory_bench)
    target_compile_definitions(history_resident_memory_bench
                               PRIVATE "VANTO_EXECUTABLE_PATH=\"$<TARGET_FILE:vanto>\"")
    add_dependencies(history_resident_memory_bench vanto)
  endif()
endif()

# The windows the panel opens (save and open-with dialogs, the application chooser, the licences)
# stand above it, and the keyboard comes back to it when they close; keys go where the user means
# them (a note's Return, a key right after the opening, typing after a question in the editor is
# cancelled): the program as its own process under openbox, driven through its accessibility tree
# and the keyboard.
vanto_test(dialogs_above_panel_road_tests
  SOURCES
    tests/app/DialogsAbovePanelRoadTest.cpp
    tests/app/PanelKeysRoadTest.cpp
    tests/platform/windows/KeyRecorder.cpp
  LABELS x11 dbus
  WINDOW_MANAGER
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>" "VANTO_KEY_RECORDER=$<TARGET_FILE:key_recorder_client>"
  DEPS vanto_platform_defaults Qt6::DBus)
if(TARGET dialogs_above_panel_road_tests)
  add_dependencies(dialogs_above_panel_road_tests vanto key_recorder_client)
endif()
