# The image editor's document: the edit history composed into one crop and orientation, and
# the pixel work (decoding, region renders, samples and export) on each session's own queue.
vanto_library(vanto_image_editor_core
  SOURCES
    core/ImageEditor/ImageEditorTypes.cpp
    core/ImageEditor/ImageEditPlan.cpp
    core/ImageEditor/ImageEditorPixels.cpp
    core/ImageEditor/ImageEditorSession.cpp
  DEPS vanto_base vanto_color_value vanto_preview_media Qt6::Core Qt6::Gui)

vanto_test(image_editor_core_tests
  SOURCES
    tests/core/ImageEditor/ImageEditPlanTest.cpp
    tests/core/ImageEditor/ImageEditorSessionTest.cpp
    tests/core/ImageEditor/ImageEditorPixelsTest.cpp
  DEPS vanto_image_editor_core)

vanto_benchmark(image_editor_bench
  SOURCES bench/ImageEditorBenchmark.cpp
  DEPS vanto_image_editor_core)
