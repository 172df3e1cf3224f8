# Clipboard capture: the pasteboard monitor with its privacy rules, source attribution and
# content classification, the protected-application catalogue and the image-file reader.
vanto_library(vanto_capture
  SOURCES
    core/Models/ProtectedApplicationCatalog.cpp
    app/Services/ClipboardSourceTracker.cpp
    app/Services/ClipboardImageFileReader.cpp
  DEPS vanto_core_kit Qt6::Core)

vanto_test(capture_tests
  SOURCES
    tests/core/Models/ProtectedApplicationCatalogTest.cpp
    tests/app/Services/ClipboardSourceTrackerTest.cpp
    tests/app/Services/ClipboardImageFileReaderTest.cpp
  DEPS vanto_capture)
