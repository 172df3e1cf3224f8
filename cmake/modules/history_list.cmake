# The history list: layout metrics, row texts, the lock icon, thumbnails, the row delegate and
# its list view with the row clicks, the search bar, the Filters menu, the type filter bar and
# the empty states.
vanto_library(vanto_history_list
  SOURCES
    app/Views/Components/AdvancedClipboardLayout.cpp
    app/Views/Components/HiddenLockIcon.cpp
    app/Views/Components/ViewDrawing.cpp
    app/Views/Components/PaintedButton.cpp
    app/Views/Components/QuickSearchBarView.cpp
    app/Views/Components/SimpleTypeFilterBarView.cpp
    app/Views/Components/QuickEmptyStateView.cpp
    app/Views/Components/AccessibilityHiddenLabel.cpp
    app/Views/Row/RowSubtitleHelper.cpp
    app/Views/Row/RowTextLine.cpp
    app/Views/Row/RowThumbnailView.cpp
    app/Views/Row/RowThumbnailCache.cpp
    app/Views/ListSymbols.cpp
    app/Views/CompactClipboardRowView.cpp
    app/Views/HistoryListModel.cpp
    app/Views/HistoryListView.cpp
    app/Views/HistoryListAccessible.cpp
    app/AppKit/ClipboardRowMouseTarget.cpp
    app/AppKit/FilterMenuCoordinator.cpp
  RESOURCES app/Views/ListSymbols.qrc
  DEPS vanto_coordinator vanto_design_system vanto_guidance vanto_app_icons vanto_tooltips vanto_desktop_preferences Qt6::Widgets)

vanto_test(history_list_tests
  SOURCES
    tests/app/Views/Components/AdvancedClipboardLayoutTest.cpp
    tests/app/Views/Components/HiddenLockIconTest.cpp
    tests/app/Views/Row/RowSubtitleHelperTest.cpp
    tests/app/Views/CompactClipboardRowViewTest.cpp
    tests/app/AppKit/ClipboardRowMouseTargetTest.cpp
  LABELS widgets
  DEPS vanto_history_list vanto_user_presence_fake)

vanto_test(history_list_view_tests
  SOURCES
    tests/app/Views/Row/RowThumbnailTest.cpp
    tests/app/Views/HistoryListViewTest.cpp
    tests/app/Views/Components/QuickSearchBarViewTest.cpp
    tests/app/Views/Components/SimpleTypeFilterBarViewTest.cpp
    tests/app/Views/Components/QuickEmptyStateViewTest.cpp
    tests/app/AppKit/FilterMenuCoordinatorTest.cpp
  LABELS widgets
  DEPS vanto_history_list vanto_user_presence_fake vanto_platform_defaults vanto_login_item vanto_appearance
       vanto_test_coordinator)

# A 10,000-item reload painted beside a plain list view, the thumbnails held while scrolling, and
# a screen painted with a row of 100,000 files.
if(TARGET vanto_test_coordinator)
  vanto_benchmark(history_list_bench
    SOURCES
      bench/app/Views/HistoryListViewBench.cpp
      bench/OffscreenWidgetsBenchmarkMain.cpp
    DEPS vanto_history_list vanto_test_coordinator)
endif()
