# Rich text for previews: our own RTF reader, the text content conversion, the offline HTML
# document that loads nothing but its own embedded pictures.
vanto_library(vanto_preview_text
  SOURCES
    core/RichText/RichText.cpp
    core/RichText/BoundedImageDecoder.cpp
    core/RichText/RtfCodepages.cpp
    core/RichText/RtfControlWords.cpp
    core/RichText/RtfReader.cpp
    core/RichText/RichTextDocument.cpp
    core/RichText/OfflinePreviewHtml.cpp
    core/RichText/PreviewTextContent.cpp
    core/RichText/OfflineHtmlDocument.cpp
    core/RichText/OfflineHtmlNesting.cpp
  DEPS vanto_preview_core vanto_preview_media vanto_primary_selection_guard Qt6::Gui Qt6::Widgets ICU::uc)

vanto_test(preview_text_tests
  SOURCES
    tests/core/RichText/RtfReaderTest.cpp
    tests/core/RichText/PreviewTextContentTest.cpp
    tests/core/RichText/OfflinePreviewHtmlTest.cpp
    tests/core/RichText/OfflineHtmlNestingTest.cpp
  DEPS vanto_preview_text)

# The RTF reader's fuzz target: replayed over the fixtures and seeded mutations in every
# build, and, under clang with VANTO_FUZZ, built for libFuzzer as rtf_reader_fuzzer.
vanto_test(rtf_reader_fuzz_replay
  SOURCES
    tests/fuzz/RtfReaderFuzzTarget.cpp
    tests/fuzz/RtfReaderFuzzReplay.cpp
  MAIN none
  DEPS vanto_preview_text)

option(VANTO_FUZZ "Build libFuzzer targets (clang only)" OFF)
if(VANTO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(vanto_preview_core PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(vanto_preview_text PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(rtf_reader_fuzzer ${CMAKE_SOURCE_DIR}/tests/fuzz/RtfReaderFuzzTarget.cpp)
  target_compile_options(rtf_reader_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(rtf_reader_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(rtf_reader_fuzzer PRIVATE vanto_preview_text)
endif()

vanto_benchmark(rtf_reader_bench
  SOURCES bench/core/RichText/RtfReaderBench.cpp
  DEPS vanto_preview_text)

vanto_benchmark(hostile_text_work_bench
  SOURCES bench/core/Preview/HostileTextWorkBench.cpp
  DEPS vanto_preview_text vanto_text_editor_core)

vanto_benchmark(rtf_document_bench
  SOURCES bench/core/RichText/RtfDocumentBench.cpp
  DEPS vanto_preview_text Qt6::Gui)
