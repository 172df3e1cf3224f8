# The image work of a capture off the GUI thread: the monitor's size check and TIFF conversion
# of a copied image, and the benchmark of the GUI thread's longest stall while large images are
# captured.
target_sources(vanto_capture PRIVATE ${CMAKE_SOURCE_DIR}/app/Services/capture/ClipboardImageDecoder.cpp)

# The GUI thread's longest stall while a 10 MB PNG and a 40-megapixel TIFF are captured end to end.
if(TARGET vanto_test_support)
  vanto_benchmark(capture_stall_bench
    SOURCES bench/CaptureStallBenchmark.cpp bench/CaptureRig.cpp bench/CaptureBenchData.cpp bench/SelectionOwner.cpp
    DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator Qt6::Widgets PkgConfig::XCB)
endif()
