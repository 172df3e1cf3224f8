# The text and code editor without its views: the language table and detection, line starts,
# the JSON tools, the syntax highlighter and the editing session with find and replace.
vanto_library(vanto_text_editor_core
  SOURCES
    core/TextEditor/CodeRegex.cpp
    core/TextEditor/CodeLanguage.cpp
    core/TextEditor/CodeLanguageDetector.cpp
    core/TextEditor/CodeTextGeometry.cpp
    core/TextEditor/CodeTextColumns.cpp
    core/TextEditor/CodeJSON.cpp
    core/TextEditor/CodeSyntaxRules.cpp
    core/TextEditor/CodeSyntaxHighlighter.cpp
    core/TextEditor/CodeColourMap.cpp
    core/TextEditor/TextEditorSession.cpp
  DEPS vanto_preview_core vanto_base Qt6::Core)

vanto_test(text_editor_core_tests
  SOURCES
    tests/core/TextEditor/CodeLanguageTest.cpp
    tests/core/TextEditor/CodeLanguageDetectorTest.cpp
    tests/core/TextEditor/CodeTextGeometryTest.cpp
    tests/core/TextEditor/CodeTextColumnsTest.cpp
    tests/core/TextEditor/CodeJSONTest.cpp
    tests/core/TextEditor/CodeSyntaxHighlighterTest.cpp
    tests/core/TextEditor/CodeColourMapTest.cpp
    tests/core/TextEditor/TextEditorSessionTest.cpp
  DEPS vanto_text_editor_core)

vanto_benchmark(text_editor_core_bench
  SOURCES bench/core/TextEditor/TextEditorCoreBench.cpp
  DEPS vanto_text_editor_core)
