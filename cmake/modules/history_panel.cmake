# The history panel: its window, opening, keyboard map and the hand-off of a pick to the paste;
# the settings' layout metrics that give its width; the X11 side of a floating panel.
vanto_library(vanto_settings_layout
  SOURCES app/Views/Settings/SettingsLayout.cpp
  DEPS vanto_history_model Qt6::Gui)

vanto_test(settings_layout_tests
  SOURCES tests/app/Views/Settings/SettingsLayoutTest.cpp
  LABELS widgets
  DEPS vanto_settings_layout)

vanto_library(vanto_panel_platform
  SOURCES
    platform/windows/PanelWindowSystem.h
    platform/windows/X11PanelWindowSystem.cpp
  DEPS vanto_platform_x11 vanto_platform_clipboard PkgConfig::XCB Qt6::Widgets)

vanto_library(vanto_history_panel
  SOURCES
    app/AppKit/HistoryPanel.cpp
    app/AppKit/HistoryPanelKeyMap.cpp
    app/AppKit/HistoryPanelSystemEnvironment.cpp
    app/AppKit/PasteRefusalNotifier.cpp
  DEPS vanto_design_keys vanto_history_views vanto_settings_views vanto_actions_menu vanto_settings_layout vanto_panel_platform vanto_panel_placement
       vanto_focused_input vanto_platform_accessibility vanto_paste vanto_hotkey vanto_shell vanto_coordinator
       vanto_file_reference_actions vanto_tooltips vanto_window_drag vanto_window_corners vanto_platform_compositor Qt6::Widgets)

# Over the facade on fakes, offscreen: sizes, showing and closing, the opening, the keyboard
# map and the pick's hand-off.
vanto_test(history_panel_tests
  SOURCES
    tests/app/AppKit/HistoryPanelTestSupport.h
    tests/app/AppKit/HistoryPanelTest.cpp
    tests/app/AppKit/HistoryPanelOpeningTest.cpp
    tests/app/AppKit/HistoryPanelKeyMapTest.cpp
    tests/app/AppKit/HistoryPanelPasteTest.cpp
    tests/app/AppKit/HistoryPanelKeyboardViewTest.cpp
    tests/app/AppKit/PasteRefusalNotifierTest.cpp
  LABELS widgets
  DEPS vanto_history_panel vanto_user_presence_fake vanto_test_coordinator vanto_fakes)

# The panel's requests to the X server around its map, on a private display without a window
# manager.
vanto_test(panel_window_system_x11_tests
  SOURCES
    tests/platform/windows/X11PanelWindowSystemTest.cpp
  LABELS x11
  DEPS vanto_panel_platform Qt6::Widgets PkgConfig::XCB)

# The road of one paste with the program as its own process: Xvfb, openbox, a private session
# bus with the accessibility bus, xclip, xdotool and zenity.
vanto_test(history_panel_road_tests
  SOURCES
    tests/app/HistoryPanelRoadTest.cpp
    tests/platform/accessibility/FakeAtSpiProcess.cpp
  LABELS x11 dbus
  WINDOW_MANAGER
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>" "VANTO_FAKE_ATSPI_APP=$<TARGET_FILE:fake_atspi_application>"
  DEPS vanto_platform_accessibility vanto_panel_placement vanto_focused_input vanto_platform_defaults Qt6::Gui)
if(TARGET history_panel_road_tests)
  add_dependencies(history_panel_road_tests vanto fake_atspi_application)
endif()

# From the shortcut's press to the panel mapped, beside a reference client grabbing the same key.
if(TARGET vanto_test_support AND TARGET vanto)
  vanto_benchmark(panel_opening_bench
    SOURCES
      bench/PanelOpeningBenchmark.cpp
      bench/SelectionOwner.cpp
    DEPS vanto_platform_defaults vanto_test_gui PkgConfig::XCB Qt6::Gui Qt6::DBus)
  if(TARGET panel_opening_bench)
    target_compile_definitions(panel_opening_bench PRIVATE "VANTO_EXECUTABLE_PATH=\"$<TARGET_FILE:vanto>\"")
    add_dependencies(panel_opening_bench vanto)
  endif()
endif()

# The panel's paint with the program as its own process, read back by pixels, under xcompmgr and
# after it stops.
# The panel's native window on a private X server: its visual follows the compositor, and its
# corners read back by pixels before, under and after xcompmgr.
vanto_test(history_panel_visual_x11_tests
  SOURCES
    tests/app/AppKit/HistoryPanelTestSupport.h
    tests/app/AppKit/HistoryPanelVisualX11Test.cpp
  LABELS x11 dbus
  DEPS vanto_history_panel vanto_platform_compositor vanto_user_presence_fake vanto_test_coordinator vanto_fakes)

vanto_test(panel_paint_road_tests
  SOURCES
    tests/app/PanelPaintRoadTest.cpp
  LABELS x11 dbus
  WINDOW_MANAGER
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_platform_defaults Qt6::Gui)
if(TARGET panel_paint_road_tests)
  add_dependencies(panel_paint_road_tests vanto)
endif()
