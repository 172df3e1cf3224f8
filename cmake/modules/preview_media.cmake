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

# Keeps a text view's selection out of X11's PRIMARY selection: for every view of item or file
# content (previews, the offline HTML view, the editors).
vanto_library(vanto_primary_selection_guard
  SOURCES core/Preview/PrimarySelectionGuard.cpp
  DEPS Qt6::Widgets)

# What every preview shares (style, header, save icon, focus reports) and the image, link and
# file previews.
vanto_library(vanto_preview_views
  SOURCES
    core/Preview/PreviewStyle.h
    core/Preview/PreviewFocusReporter.cpp
    core/Preview/PreviewSaveIcon.cpp
    core/Preview/PreviewToolbar.cpp
    core/Preview/PreviewImageView.cpp
    core/Preview/PreviewNameLabel.cpp
    core/Preview/PreviewLinkView.cpp
    core/Preview/FilePreviewLoader.cpp
    core/Preview/FilePickerModel.cpp
    core/Preview/PreviewFileView.cpp
  DEPS vanto_preview_media vanto_preview_core vanto_primary_selection_guard vanto_core_model vanto_tooltips
       vanto_base Qt6::Widgets)

vanto_test(preview_views_tests
  SOURCES
    tests/core/Preview/PreviewToolbarTest.cpp
    tests/core/Preview/PreviewMediaViewsTest.cpp
    tests/core/Preview/PreviewFileViewTest.cpp
  LABELS widgets
  DEPS vanto_preview_views)

vanto_test(preview_views_x11_tests
  SOURCES tests/core/Preview/PrimarySelectionX11Test.cpp
  LABELS x11
  DEPS vanto_preview_views vanto_preview_text_view PkgConfig::XCB)
