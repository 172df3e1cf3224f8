# The text and code editor without its views: the language table and detection, line starts,
# the JSON tools, the syntax highlighter and the editing session with find and replace.
vanto_library(vanto_text_editor_core
  SOURCES
    core/Preview/CodeRegex.cpp
    core/Preview/CodeLanguage.cpp
    core/Preview/CodeLanguageDetector.cpp
    core/Preview/CodeTextGeometry.cpp
    core/Preview/CodeJSON.cpp
    core/Preview/CodeSyntaxHighlighter.cpp
    core/Preview/TextEditorSession.cpp
  DEPS vanto_preview_core vanto_base Qt6::Core)

vanto_test(text_editor_core_tests
  SOURCES
    tests/core/Preview/CodeLanguageTest.cpp
    tests/core/Preview/CodeLanguageDetectorTest.cpp
    tests/core/Preview/CodeTextGeometryTest.cpp
    tests/core/Preview/CodeJSONTest.cpp
    tests/core/Preview/CodeSyntaxHighlighterTest.cpp
    tests/core/Preview/TextEditorSessionTest.cpp
  DEPS vanto_text_editor_core)

vanto_benchmark(text_editor_core_bench
  SOURCES bench/core/Preview/TextEditorCoreBench.cpp
  DEPS vanto_text_editor_core)
