# The preview window: the floating window where an item is previewed and edited, with its
# closing question and keys, its operations, and the copies out of it that the coordinator
# writes to the clipboard and keeps as new history entries.
target_sources(vanto_coordinator PRIVATE app/Services/history/ClipboardCoordinatorPreviewCopies.cpp)
target_link_libraries(vanto_coordinator PUBLIC vanto_image_editor_core vanto_text_editor_core vanto_preview_color)

# Key presses as position codes and modifier flags, shared by the panel's and the window's
# keyboard maps.
vanto_library(vanto_design_keys
  SOURCES app/AppKit/DesignKeyPress.cpp
  DEPS vanto_platform_x11 Qt6::Gui)

vanto_library(vanto_preview_window
  SOURCES
    app/PreviewWindow/PreviewWindowController.cpp
    app/PreviewWindow/PreviewWindowKeys.cpp
    app/PreviewWindow/PreviewWindowOperations.cpp
    app/Views/Preview/PreviewWindowContent.cpp
  DEPS vanto_design_keys vanto_coordinator vanto_platform_x11 vanto_text_editor_views vanto_editor_labels vanto_preview_color
       vanto_preview_views vanto_preview_file_operations vanto_file_dialogs vanto_image_editor_views
       vanto_design_system vanto_tooltip_style vanto_tooltips vanto_inspector_views vanto_base Qt6::Widgets)

# The start-up installs the window's factory.
target_link_libraries(vanto_app_shell PUBLIC vanto_preview_window)

# The copies out of the preview window over a fake clipboard.
vanto_test(preview_copy_tests
  SOURCES tests/app/Services/history/ClipboardCoordinatorPreviewCopyTest.cpp
  LABELS unit
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)

# The window over the facade with a fake clipboard: showing, the frame, closing and its
# question, keys and operations.
vanto_test(preview_window_tests
  SOURCES tests/app/PreviewWindow/PreviewWindowControllerTest.cpp
  LABELS widgets
  DEPS vanto_preview_window vanto_user_presence_fake vanto_test_coordinator Qt6::Test)

# An open editor follows a new theme and text size.
vanto_test(preview_window_appearance_tests
  SOURCES tests/app/PreviewWindow/PreviewWindowAppearanceTest.cpp
  LABELS widgets
  DEPS vanto_preview_window vanto_user_presence_fake vanto_test_coordinator)

# A colour copied out of a colour item's palette on the real clipboard, against an owner client.
vanto_test(preview_window_copy_x11_tests
  SOURCES tests/app/PreviewWindow/PreviewWindowCopyX11Test.cpp
  LABELS x11
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_preview_window vanto_app_shell vanto_user_presence_fake vanto_test_coordinator)
if(TARGET preview_window_copy_x11_tests)
  add_dependencies(preview_window_copy_x11_tests clipboard_owner_client)
endif()

# The program's own wiring on a private X server and session bus: Quick View and the quit.
vanto_test(preview_window_startup_x11_tests
  SOURCES tests/app/PreviewWindow/PreviewWindowStartupX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_fakes)

# Hostile copies (megabyte lines, deep JSON, mark floods, FIFOs) through the inspector and the
# preview window:
# a replay at small sizes in the suite, with a watchdog on the GUI thread, and the same at full
# size in a benchmark that reports the GUI thread's longest stall and the peak memory.
if(TARGET vanto_test_coordinator)
  vanto_library(vanto_test_hostile_content
    SOURCES tests/app/AppKit/HostileContentReplay.cpp
    DEPS vanto_preview_window vanto_inspector_views vanto_test_coordinator Qt6::Test)

  vanto_test(hostile_content_replay_tests
    SOURCES tests/app/AppKit/HostileContentReplayTest.cpp
    LABELS widgets
    DEPS vanto_test_hostile_content)

  vanto_benchmark(hostile_content_views_bench
    SOURCES bench/app/HostileContentViewsBenchmark.cpp
    DEPS vanto_test_hostile_content vanto_test_gui)

  # The GUI thread's longest block for the contents that held it longest, in a process set up as
  # the program starts: a file list taken in from the real X11 clipboard, and shown with a 20 MB
  # line and a broken RTF in the inspector and the preview window.
  vanto_benchmark(hostile_content_stall_bench
    SOURCES bench/app/HostileContentStallBenchmark.cpp bench/CaptureRig.cpp bench/SelectionOwner.cpp
    DEPS vanto_test_hostile_content vanto_coordinator vanto_user_presence_fake Qt6::Widgets PkgConfig::XCB)

  # A file list of 100,000 paths in the inspector, the actions menu and the preview window.
  vanto_benchmark(file_list_views_bench
    SOURCES bench/app/FileListViewsBenchmark.cpp
    DEPS vanto_preview_window vanto_inspector_views vanto_test_coordinator vanto_test_gui)
endif()

# A file preview against the program as its own process: the session ends while a worker loads.
vanto_test(file_preview_road_tests
  SOURCES tests/app/FilePreviewRoadTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_platform_defaults Qt6::DBus Qt6::Widgets Qt6::Gui)
if(TARGET file_preview_road_tests)
  add_dependencies(file_preview_road_tests vanto)
endif()

# The window's keys against the program as its own process: a FIFO's file card closes with Ctrl+W.
vanto_test(preview_window_keys_road_tests
  SOURCES tests/app/PreviewWindowKeysRoadTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_platform_defaults Qt6::DBus Qt6::Widgets)
if(TARGET preview_window_keys_road_tests)
  add_dependencies(preview_window_keys_road_tests vanto)
endif()
