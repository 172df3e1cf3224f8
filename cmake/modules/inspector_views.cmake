# The inspector beside the list in the advanced presentation: the item's compact preview, its
# note, its details and its actions.
vanto_library(vanto_inspector_views
  SOURCES
    app/Views/Inspector/ItemPreviewView.cpp
    app/Views/Inspector/ItemNotesEditorView.cpp
    app/Views/Inspector/InspectorActionsBar.cpp
    app/Views/Inspector/InspectorMetadataTable.cpp
    app/Views/Inspector/ItemInspectorView.cpp
  DEPS vanto_history_views vanto_history_list vanto_preview_views vanto_preview_media vanto_preview_color
       vanto_preview_text vanto_preview_text_view vanto_coordinator vanto_design_system vanto_tooltips
       vanto_history_model vanto_shortcut_hint Qt6::Widgets)

# The program's panel builds its inspector with it.
target_link_libraries(vanto_history_panel PUBLIC vanto_inspector_views)

vanto_test(inspector_views_tests
  SOURCES
    tests/app/Views/Inspector/InspectorTestSupport.h
    tests/app/Views/Inspector/ItemPreviewViewTest.cpp
    tests/app/Views/Inspector/ItemNotesEditorViewTest.cpp
    tests/app/Views/Inspector/InspectorActionsBarTest.cpp
    tests/app/Views/Inspector/InspectorMetadataTableTest.cpp
    tests/app/Views/Inspector/ItemInspectorViewTest.cpp
  LABELS widgets
  DEPS vanto_inspector_views vanto_user_presence_fake vanto_test_coordinator)

# The panel's content as the program builds it, over the process-wide services on fakes.
vanto_test(panel_inspector_content_tests
  SOURCES tests/app/AppKit/PanelInspectorContentTest.cpp
  LABELS widgets dbus
  DEPS vanto_test_panel vanto_history_panel vanto_settings_views vanto_fakes)

# The open inspector, and the text and image editors opened from it, follow a new theme and text
# size as windows freshly opened in them look, with the application's palette changing as it does
# in the program.
vanto_test(panel_inspector_appearance_tests
  SOURCES tests/app/AppKit/PanelInspectorAppearanceTest.cpp
  LABELS widgets dbus
  DEPS vanto_test_panel vanto_history_panel vanto_settings_views vanto_preview_window vanto_fakes)

# The program's own wiring in this process, on a private X server and session bus, with the
# clipboard tests' owner client offering text and HTML.
vanto_test(inspector_x11_tests
  SOURCES tests/app/AppKit/InspectorX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_test_program vanto_app_shell vanto_inspector_views vanto_fakes)
if(TARGET inspector_x11_tests)
  add_dependencies(inspector_x11_tests clipboard_owner_client)
endif()

# The inspector's palette copying a colour through the program's own wiring, on a private X
# server and session bus.
vanto_test(inspector_palette_x11_tests
  SOURCES tests/app/AppKit/InspectorPaletteX11Test.cpp
  LABELS x11 dbus
  MAIN dbus
  DEPS vanto_test_program vanto_app_shell vanto_inspector_views vanto_fakes)

# The GUI thread's longest stall while Down is held through 1,000 mixed items, advanced beside
# simple.
if(TARGET vanto_test_coordinator)
  vanto_benchmark(inspector_walk_bench
    SOURCES
      bench/app/Views/InspectorWalkBench.cpp
      bench/OffscreenWidgetsBenchmarkMain.cpp
    DEPS vanto_inspector_views vanto_test_coordinator)
endif()
