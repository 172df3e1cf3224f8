# The text and code editor on screen: the code text view over the editing session, with its
# delayed colouring, find painting and line ruler.
vanto_library(vanto_text_editor_views
  SOURCES
    core/Preview/CodeTextMirror.cpp
    core/Preview/CodeTextDocumentSync.cpp
    core/Preview/CodeLineRuler.cpp
    core/Preview/CodeSegmentKeys.cpp
    core/Preview/CodeTextView.cpp
    core/Preview/CodeEditorView.cpp
    core/Preview/CodeHighlightedText.cpp
  DEPS vanto_text_editor_core vanto_preview_text vanto_preview_text_view vanto_preview_views vanto_tooltips
       vanto_primary_selection_guard vanto_shortcut_hint vanto_base Qt6::Widgets)

vanto_test(text_editor_views_tests
  SOURCES
    tests/core/Preview/CodeTextViewTest.cpp
    tests/core/Preview/CodeTextMirrorTest.cpp
    tests/core/Preview/CodeTextSegmentsTest.cpp
    tests/core/Preview/CodeEditorViewTest.cpp
    tests/core/Preview/CodeHighlightedTextTest.cpp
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
  SOURCES tests/core/Preview/CodeTextViewX11Test.cpp
  LABELS x11
  DEPS vanto_text_editor_views PkgConfig::XCB Qt6::Test)

vanto_benchmark(text_editor_views_bench
  SOURCES
    bench/core/Preview/CodeTextViewBench.cpp
    tests/support/FakeTime.cpp
  DEPS vanto_text_editor_views)

# One line of 20 MB in the code text view and the text preview: the GUI thread's stalls and the
# peak memory, beside 1 MB of ordinary lines.
if(TARGET vanto_test_support)
  vanto_benchmark(long_line_bench
    SOURCES bench/core/Preview/LongLineBench.cpp
    DEPS vanto_text_editor_views vanto_test_support)
endif()
