# Clipboard capture: the pasteboard monitor with its privacy rules, source attribution and
# content classification, the protected-application catalogue, the image-file reader and the
# frontmost-application tracker.
vanto_library(vanto_capture
  SOURCES
    core/Models/ProtectedApplicationCatalog.cpp
    app/Services/ClipboardSourceTracker.cpp
    app/Services/ClipboardImageFileReader.cpp
    app/Services/AppFocusTracker.cpp
    app/Services/ClipboardMonitor.cpp
  DEPS vanto_platform_clipboard vanto_history_model vanto_core_model vanto_core_kit Qt6::Core Qt6::Gui)

vanto_test(capture_tests
  SOURCES
    tests/core/Models/ProtectedApplicationCatalogTest.cpp
    tests/app/Services/ClipboardSourceTrackerTest.cpp
    tests/app/Services/ClipboardImageFileReaderTest.cpp
    tests/app/Services/AppFocusTrackerTest.cpp
    tests/app/Services/ClipboardMonitorTest.cpp
  DEPS vanto_capture)
