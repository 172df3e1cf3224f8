# The image editor on screen: the tiled canvas with its selection, panning and eyedropper, the
# loupe, the delayed spinner and the editor's chrome around them.
vanto_library(vanto_image_editor_views
  SOURCES
    core/ImageEditor/ImageCanvasGeometry.cpp
    core/ImageEditor/ImageEditorLoupe.cpp
    core/ImageEditor/ImageEditorCanvas.cpp
    core/ImageEditor/ImageEditorView.cpp
  DEPS vanto_image_editor_core vanto_preview_media vanto_preview_color vanto_preview_views vanto_tooltips
       vanto_shortcut_hint
       vanto_base Qt6::Widgets)

vanto_test(image_editor_geometry_tests
  SOURCES tests/core/ImageEditor/ImageCanvasGeometryTest.cpp
  DEPS vanto_image_editor_views)

vanto_test(image_editor_views_tests
  SOURCES
    tests/core/ImageEditor/ImageEditorCanvasTest.cpp
    tests/core/ImageEditor/ImageEditorViewTest.cpp
  LABELS widgets
  DEPS vanto_image_editor_views Qt6::Test)

vanto_benchmark(image_editor_views_bench
  SOURCES
    bench/core/ImageEditor/ImageCanvasPanBench.cpp
    bench/OffscreenWidgetsBenchmarkMain.cpp
    tests/support/FakeTime.cpp
  DEPS vanto_image_editor_views)
