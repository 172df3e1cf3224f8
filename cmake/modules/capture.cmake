# Clipboard capture: the pasteboard monitor with its privacy rules, source attribution and
# content classification, the protected-application catalogue, the image-file reader and the
# frontmost-application tracker.
vanto_library(vanto_capture
  SOURCES
    core/Models/ProtectedApplicationCatalog.cpp
    app/Services/capture/ClipboardSourceTracker.cpp
    app/Services/capture/ClipboardImageFileReader.cpp
    app/Services/capture/ClipboardFileListReader.cpp
    app/Services/capture/AppFocusTracker.cpp
    app/Services/capture/ClipboardMonitor.cpp
    app/Services/capture/ClipboardMonitorContent.cpp
  DEPS vanto_platform_clipboard vanto_history_model vanto_core_model vanto_base Qt6::Core Qt6::Gui)

vanto_test(capture_tests
  SOURCES
    tests/core/Models/ProtectedApplicationCatalogTest.cpp
    tests/app/Services/capture/ClipboardSourceTrackerTest.cpp
    tests/app/Services/capture/ClipboardImageFileReaderTest.cpp
    tests/app/Services/capture/AppFocusTrackerTest.cpp
    tests/app/Services/capture/ClipboardMonitorTest.cpp
  DEPS vanto_capture vanto_fakes)

vanto_test(capture_x11_tests
  SOURCES tests/app/Services/capture/ClipboardCaptureX11Test.cpp
  LABELS x11
  # Freed memory goes back at once, so that the peak of resident memory shows what is held.
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
              "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:quarantine_size_mb=0"
  DEPS vanto_capture)
if(TARGET capture_x11_tests)
  # The clipboard layer's test client owns the clipboard with several targets at once.
  add_dependencies(capture_x11_tests clipboard_owner_client)
  # Its many clients and the 100,000-file copy take minutes on a busy machine with a busy disk.
  set_tests_properties(capture_x11_tests PROPERTIES TIMEOUT 900)
endif()

# From another client taking the clipboard to the item in the facade's published list, beside
# `xclip -o` reading the same copy.
if(TARGET vanto_test_support)
  vanto_benchmark(capture_end_to_end_bench
    SOURCES bench/CaptureEndToEndBenchmark.cpp bench/CaptureRig.cpp bench/CaptureBenchData.cpp bench/SelectionOwner.cpp
    DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator Qt6::Widgets PkgConfig::XCB)
endif()

# Resident memory under floods of copies (distinct 10 KB texts, 1 MB texts, lists of 200,000 files).
if(TARGET vanto_test_support)
  vanto_benchmark(capture_flood_bench
    SOURCES bench/CaptureFloodBenchmark.cpp bench/CaptureRig.cpp bench/SelectionOwner.cpp
    DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator Qt6::Widgets PkgConfig::XCB)
endif()

# Copies as pcmanfm and LibreOffice Calc offer them, kept by the program as its own process and
# picked back from its panel.
vanto_test(capture_road_tests
  SOURCES tests/app/ApplicationCopiesRoadTest.cpp
  LABELS x11 dbus
  MAIN dbus
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>" "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_platform_defaults Qt6::DBus Qt6::Gui)
if(TARGET capture_road_tests)
  add_dependencies(capture_road_tests vanto clipboard_owner_client)
endif()
