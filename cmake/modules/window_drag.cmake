# Windows that move by their background: a press and drag that no control took moves the window,
# through the window manager where it offers to, else by hand.
vanto_library(vanto_window_drag
  SOURCES
    core/AppKit/WindowBackgroundDrag.cpp
  DEPS Qt6::Widgets)

vanto_test(window_drag_tests
  SOURCES
    tests/core/AppKit/WindowBackgroundDragTest.cpp
  LABELS widgets
  DEPS vanto_window_drag)

# The history panel dragged by its background, over the program's own wiring on a private X
# server: once with openbox, once without a window manager.
vanto_test(panel_background_drag_x11_tests
  SOURCES tests/app/AppKit/PanelBackgroundDragX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_preview_color vanto_fakes)

vanto_test(panel_background_drag_wm_x11_tests
  SOURCES tests/app/AppKit/PanelBackgroundDragX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  WINDOW_MANAGER
  DEPS vanto_test_program vanto_app_shell vanto_preview_color vanto_fakes)
