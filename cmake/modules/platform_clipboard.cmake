# The general pasteboard (X11 CLIPBOARD) and the workspace (applications and the active window),
# with fakes for tests.
vanto_library(vanto_platform_clipboard
  SOURCES
    platform/Pasteboard.cpp
    platform/Workspace.cpp
    platform/FakePasteboard.cpp
    platform/FakeWorkspace.cpp
    platform/X11PlaceholderShared.cpp
  DEPS Qt6::Core Qt6::Gui)

vanto_test(platform_clipboard_tests
  SOURCES
    tests/platform/PasteboardTest.cpp
    tests/platform/FakePasteboardTest.cpp
  DEPS vanto_platform_clipboard)
