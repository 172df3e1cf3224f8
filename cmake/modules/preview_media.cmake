# The preview engine's media rules: which link text opens, the checkerboard's cells, the limits
# of image decoding and the preview symbols.
vanto_library(vanto_preview_media
  SOURCES
    core/Preview/PreviewLink.cpp
    core/Preview/CheckerboardCells.cpp
    core/Preview/ImageDecodeLimits.cpp
    core/Preview/PreviewSymbols.cpp
  RESOURCES core/Preview/PreviewSymbols.qrc
  DEPS Qt6::Core Qt6::Gui)

vanto_test(preview_media_tests
  SOURCES tests/core/Preview/PreviewMediaTest.cpp
  DEPS vanto_preview_media)

