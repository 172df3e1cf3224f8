# The text preview: rich and plain text in a read-only view, large content converted on a
# worker thread.
vanto_library(vanto_preview_text_view
  SOURCES
    core/Preview/PreviewTextView.cpp
    core/Preview/PreviewTextSegments.cpp
  DEPS vanto_preview_text vanto_preview_core vanto_primary_selection_guard vanto_tooltip_models Qt6::Widgets)

vanto_test(preview_text_view_tests
  SOURCES
    tests/core/Preview/PreviewTextViewTest.cpp
    tests/core/RichText/OfflineHtmlDocumentTest.cpp
  LABELS widgets
  DEPS vanto_preview_text_view Qt6::Network Qt6::Test)

# The GUI thread's longest stall while an 8 MB RTF is shown.
if(TARGET vanto_test_support)
  vanto_benchmark(preview_text_view_bench
    SOURCES bench/core/Preview/PreviewTextViewBench.cpp
    DEPS vanto_preview_text_view vanto_test_support)
endif()

# The largest texts in the preview: stalls, time to show, peak memory and what a closed view
# leaves behind.
if(TARGET vanto_test_support)
  vanto_benchmark(preview_text_memory_bench
    SOURCES bench/core/Preview/PreviewTextMemoryBench.cpp
    DEPS vanto_preview_text_view vanto_test_support)
endif()
