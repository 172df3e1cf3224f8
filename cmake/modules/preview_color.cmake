# The preview engine's colour: the value with its three text notations, the palette's state and
# view, the palette's sliders and the drag lock behind its colour field.
vanto_library(vanto_color_value
  SOURCES core/Preview/PreviewColor.cpp
  DEPS vanto_core_model Qt6::Gui)

vanto_library(vanto_preview_color
  SOURCES
    core/Preview/PreviewColorPaletteState.cpp
    core/Preview/WindowDragLock.cpp
    core/Preview/PreviewColorPalette.cpp
  DEPS vanto_color_value vanto_core_model vanto_preview_core vanto_window_drag vanto_tooltips Qt6::Widgets)

vanto_test(preview_color_tests
  SOURCES
    tests/core/Preview/PreviewColorTest.cpp
    tests/core/Preview/PreviewColorPaletteStateTest.cpp
  DEPS vanto_preview_color)

vanto_test(preview_color_widget_tests
  SOURCES
    tests/core/Preview/WindowDragLockTest.cpp
    tests/core/Preview/PreviewColorPaletteTest.cpp
  LABELS widgets
  DEPS vanto_preview_color)
