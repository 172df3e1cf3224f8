# The image editor's document: the edit history composed into one crop and orientation, and
# the pixel work (decoding, region renders, samples and export) on each session's own queue.
vanto_library(vanto_image_editor_core
  SOURCES
    core/Preview/ImageEditorTypes.cpp
    core/Preview/ImageEditPlan.cpp
    core/Preview/ImageEditorPixels.cpp
    core/Preview/ImageEditorSession.cpp
  DEPS vanto_base vanto_color_value vanto_preview_media Qt6::Core Qt6::Gui)

vanto_test(image_editor_core_tests
  SOURCES
    tests/core/Preview/ImageEditPlanTest.cpp
    tests/core/Preview/ImageEditorSessionTest.cpp
    tests/core/Preview/ImageEditorPixelsTest.cpp
  DEPS vanto_image_editor_core)

vanto_benchmark(image_editor_bench
  SOURCES bench/ImageEditorBenchmark.cpp
  DEPS vanto_image_editor_core)
