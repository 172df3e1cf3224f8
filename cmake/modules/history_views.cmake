# The history panel's content: the card with its title bar, banner and footer, the clipboard
# view, the toast and the clear-all overlay, the delete question and the actions menu.
vanto_library(vanto_history_views
  SOURCES
    app/Views/Modals/DeleteConfirmationAlert.cpp
    app/Views/Overlays/ClearAllConfirmationOverlay.cpp
    app/Views/Components/TrafficLightCloseButton.cpp
    app/Views/Components/WindowTitleBarView.cpp
    app/Views/Components/QuickFooterBarView.cpp
    app/Views/Components/LayerFadeEffect.cpp
    app/Views/PanelSymbols.cpp
    app/Views/ItemInspectorFactory.h
    app/Views/PastePermissionStatus.h
    app/Views/QuickClipboardView.cpp
    app/Views/RootContainerView.cpp
  RESOURCES app/Views/PanelSymbols.qrc
  DEPS vanto_history_list vanto_getting_started_card vanto_guidance vanto_coordinator vanto_file_reference_actions vanto_tooltip_style vanto_design_system vanto_tooltips
       vanto_settings vanto_navigation vanto_history_access vanto_history_model Qt6::Widgets)

vanto_test(history_views_tests
  SOURCES
    tests/app/Views/ViewTestSupport.h
    tests/app/Views/Modals/DeleteConfirmationAlertTest.cpp
    tests/app/Views/Overlays/ClearAllConfirmationOverlayTest.cpp
    tests/app/Views/Components/WindowTitleBarViewTest.cpp
    tests/app/Views/Components/QuickFooterBarViewTest.cpp
    tests/app/Views/QuickClipboardViewTest.cpp
    tests/app/Views/RootContainerViewTest.cpp
  LABELS widgets
  DEPS vanto_history_views vanto_user_presence_fake vanto_test_coordinator)

# The actions menu of one item.
vanto_library(vanto_actions_menu
  SOURCES
    app/Views/HistoryPanelHandle.h
    app/AppKit/ActionsMenuController.cpp
  DEPS vanto_coordinator vanto_file_reference_actions vanto_history_model Qt6::Widgets)

vanto_test(actions_menu_tests
  SOURCES
    tests/app/Views/FakeHistoryPanel.h
    tests/app/AppKit/ActionsMenuControllerTest.cpp
  LABELS widgets
  DEPS vanto_actions_menu vanto_user_presence_fake vanto_test_coordinator)
