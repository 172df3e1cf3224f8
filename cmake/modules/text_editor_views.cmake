# The text and code editor on screen: the code text view over the editing session, with its
# delayed colouring, find painting and line ruler.
vanto_library(vanto_text_editor_views
  SOURCES
    core/TextEditor/CodeTextMirror.cpp
    core/TextEditor/CodeTextDocumentSync.cpp
    core/TextEditor/CodeLineRuler.cpp
    core/TextEditor/CodeSegmentKeys.cpp
    core/TextEditor/CodeTextView.cpp
    core/TextEditor/CodeTextViewLoader.cpp
    core/TextEditor/CodeTextViewLoading.cpp
    core/TextEditor/CodeTextViewLongText.cpp
    core/TextEditor/CodeTextViewRuler.cpp
    core/TextEditor/CodeTextViewTransfer.cpp
    core/TextEditor/CodeEditorView.cpp
    core/TextEditor/CodeHighlightedText.cpp
    core/TextEditor/CodeTextRows.cpp
    core/TextEditor/CodeTextSurface.cpp
    core/TextEditor/CodeTextSurfaceState.cpp
  DEPS vanto_text_editor_core vanto_preview_text vanto_preview_text_view vanto_preview_views vanto_tooltips
       vanto_primary_selection_guard vanto_shortcut_hint vanto_base Qt6::Widgets)

vanto_test(text_editor_views_tests
  SOURCES
    tests/core/TextEditor/CodeTextViewTest.cpp
    tests/core/TextEditor/CodeTextMirrorTest.cpp
    tests/core/TextEditor/TextLineEndsTest.cpp
    tests/core/TextEditor/CodeTextSegmentsTest.cpp
    tests/core/TextEditor/CodeTextViewLoaderTest.cpp
    tests/core/TextEditor/CodeTextViewLongTextTest.cpp
    tests/core/TextEditor/CodeEditorViewTest.cpp
    tests/core/TextEditor/CodeHighlightedTextTest.cpp
    tests/core/TextEditor/CodeTextSurfaceTest.cpp
  LABELS widgets
  DEPS vanto_text_editor_views Qt6::Test)

# The label tables of both editors, looked up through the application's localization.
vanto_library(vanto_editor_labels
  SOURCES app/Models/EditorLocalization.cpp
  DEPS vanto_history_model vanto_text_editor_core)

vanto_test(editor_labels_tests
  SOURCES tests/app/Models/EditorLocalizationTest.cpp
  DEPS vanto_editor_labels)

vanto_test(text_editor_views_x11_tests
  SOURCES tests/core/TextEditor/CodeTextViewX11Test.cpp
  LABELS x11
  DEPS vanto_text_editor_views PkgConfig::XCB Qt6::Test)

vanto_benchmark(text_editor_views_bench
  SOURCES
    bench/core/TextEditor/CodeTextViewBench.cpp
    bench/OffscreenWidgetsBenchmarkMain.cpp
    tests/support/FakeTime.cpp
  DEPS vanto_text_editor_views)

# The long-text surface: memory beyond the text and paint time, 1 MB of lines and one line of 20 MB.
vanto_benchmark(code_text_surface_bench
  SOURCES
    bench/core/TextEditor/CodeTextSurfaceBench.cpp
    bench/OffscreenWidgetsBenchmarkMain.cpp
  DEPS vanto_text_editor_views)

# One line of 20 MB in the code text view and the text preview: the GUI thread's stalls and the
# peak memory, beside 1 MB of ordinary lines.
if(TARGET vanto_test_support)
  vanto_benchmark(long_line_bench
    SOURCES bench/core/Preview/LongLineBench.cpp
    DEPS vanto_text_editor_views vanto_test_support)
endif()

# The program as its own process: a one-line copy of 20 MB opened in the preview window's editor.
vanto_test(editor_long_line_road_tests
  SOURCES tests/app/EditorLongLineRoadTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_platform_defaults Qt6::DBus Qt6::Widgets)
if(TARGET editor_long_line_road_tests)
  add_dependencies(editor_long_line_road_tests vanto)
endif()
