# Pausing capture (kept across relaunches) and the transient toasts over the panel.
vanto_library(vanto_capture_pause
  SOURCES
    core/Services/CapturePauseController.cpp
    core/Services/CaptureToastCenter.cpp
  DEPS vanto_base vanto_platform_defaults Qt6::Core)

vanto_test(capture_pause_tests
  SOURCES
    tests/core/Services/CapturePauseControllerTest.cpp
    tests/core/Services/CaptureToastCenterTest.cpp
  DEPS vanto_capture_pause)
