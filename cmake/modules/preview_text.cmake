# Rich text for previews: our own RTF reader, the text content conversion, the offline HTML
# document and the browser that shows it without loading anything.
vanto_library(vanto_preview_text
  SOURCES
    core/Preview/RichText.cpp
    core/Preview/BoundedImageDecoder.cpp
    core/Preview/RtfReader.cpp
    core/Preview/RichTextDocument.cpp
    core/Preview/OfflinePreviewHtml.cpp
    core/Preview/PreviewTextContent.cpp
    core/Preview/OfflineHtmlBrowser.cpp
  DEPS vanto_preview_core Qt6::Gui Qt6::Widgets ICU::uc)

vanto_test(preview_text_tests
  SOURCES
    tests/core/Preview/RtfReaderTest.cpp
    tests/core/Preview/PreviewTextContentTest.cpp
    tests/core/Preview/OfflinePreviewHtmlTest.cpp
  DEPS vanto_preview_text)

vanto_test(preview_text_widget_tests
  SOURCES tests/core/Preview/OfflineHtmlBrowserTest.cpp
  LABELS widgets
  DEPS vanto_preview_text Qt6::Network Qt6::Test)
