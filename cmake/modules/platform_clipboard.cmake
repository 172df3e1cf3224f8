# The general pasteboard (X11 CLIPBOARD) and the workspace (applications and the active window).
find_package(Threads REQUIRED)
vanto_library(vanto_platform_clipboard
  SOURCES
    platform/clipboard/Pasteboard.cpp
    platform/workspace/Workspace.cpp
    platform/workspace/WorkspaceDesktopEntries.cpp
    platform/clipboard/X11SelectionReader.cpp
    platform/clipboard/X11Pasteboard.cpp
    platform/clipboard/X11OwnerWatch.cpp
    platform/workspace/X11ClientProcess.cpp
    platform/workspace/X11WindowManagerCheck.cpp
    platform/workspace/X11Workspace.cpp
  DEPS vanto_platform_x11 vanto_desktop_entry_exec Qt6::Core Qt6::Gui)
# Qt's private header gives the one call that refreshes the time Qt stamps its selection requests with.
target_link_libraries(vanto_platform_clipboard PRIVATE Qt6::GuiPrivate PkgConfig::XCB Threads::Threads)
# The X Resource extension names the process behind a window that names none.
pkg_check_modules(VANTO_XCB_RES REQUIRED IMPORTED_TARGET xcb-res)
target_link_libraries(vanto_platform_clipboard PRIVATE PkgConfig::VANTO_XCB_RES)

vanto_test(platform_clipboard_tests
  SOURCES
    tests/platform/clipboard/PasteboardTest.cpp
    tests/platform/clipboard/FakePasteboardTest.cpp
  DEPS vanto_platform_clipboard vanto_fakes)

if(VANTO_BUILD_TESTS)
  # A small X client that owns the clipboard with chosen targets, stalls or dies mid-transfer.
  add_executable(clipboard_owner_client tests/platform/clipboard/ClipboardOwnerClient.cpp)
  target_link_libraries(clipboard_owner_client PRIVATE PkgConfig::XCB)
endif()

vanto_test(platform_clipboard_x11_tests
  SOURCES
    tests/platform/clipboard/X11PasteboardTest.cpp
  LABELS x11
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_platform_clipboard Qt6::Gui PkgConfig::XCB)
if(TARGET platform_clipboard_x11_tests)
  add_dependencies(platform_clipboard_x11_tests clipboard_owner_client)
endif()

vanto_test(platform_workspace_tests
  SOURCES
    tests/platform/workspace/WorkspaceDesktopEntriesTest.cpp
  DEPS vanto_platform_clipboard)

vanto_test(platform_workspace_x11_tests
  SOURCES
    tests/platform/workspace/X11WorkspaceTest.cpp
  LABELS x11
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_platform_clipboard Qt6::Gui PkgConfig::XCB)
if(TARGET platform_workspace_x11_tests)
  # The clipboard's owner is one of the clipboard layer's test clients.
  add_dependencies(platform_workspace_x11_tests clipboard_owner_client)
endif()

# From another client's copy to a finished snapshot, beside `xclip -o` on the same selection.
if(TARGET vanto_test_support)
  vanto_benchmark(x11_pasteboard_bench
    SOURCES bench/X11PasteboardBenchmark.cpp bench/CaptureBenchData.cpp
    DEPS vanto_platform_clipboard vanto_test_support Qt6::Gui)
endif()
