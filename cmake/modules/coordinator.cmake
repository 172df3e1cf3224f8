# The history facade and the coordinator: captured copies become history entries, the visible
# list is reloaded on the search queue, chosen entries go back to the clipboard with the export
# marker, and the item commands, hidden items, list navigation and the offer of item actions.
vanto_library(vanto_coordinator
  SOURCES
    app/Services/ClipboardCoordinator.cpp
    app/Services/ClipboardCoordinatorCommands.cpp
    app/Services/ClipboardCoordinatorReload.cpp
    app/Services/ClipboardCoordinatorWriteBack.cpp
    app/Services/ClipboardCoordinatorFileFeedback.cpp
    app/Services/ClipboardManager.cpp
    app/Services/ClipboardManagerHiddenItems.cpp
    app/Services/ClipboardPreviewActions.cpp
    app/Services/ClipboardPreviewLabels.cpp
    app/Services/ClipboardPreviewRequest.cpp
    app/Services/PreviewWindowControlling.h
  DEPS vanto_capture vanto_history_store vanto_settings vanto_capture_pause vanto_hidden_items vanto_navigation
       vanto_history_access vanto_list_view_model vanto_history_model vanto_preview_core vanto_core_model
       vanto_platform_clipboard vanto_platform_sounds vanto_core_kit Qt6::Core Qt6::Gui Qt6::Widgets)

vanto_test(coordinator_tests
  SOURCES
    tests/app/Services/ClipboardCoordinatorCaptureTest.cpp
    tests/app/Services/ClipboardCoordinatorCommandsTest.cpp
    tests/app/Services/ClipboardCoordinatorReloadTest.cpp
    tests/app/Services/ClipboardCoordinatorWriteBackTest.cpp
    tests/app/Services/ClipboardManagerHiddenItemsTest.cpp
    tests/app/Services/ClipboardManagerNavigationTest.cpp
  LABELS unit
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)

# The facade over the real X11 clipboard and monitor, against xclip.
vanto_test(coordinator_x11_tests
  SOURCES tests/app/Services/ClipboardManagerX11Test.cpp
  LABELS x11
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)

# The actions offered on an item, the validity of their requests, and the cancellation of a
# running operation with its dialog.
vanto_test(preview_actions_tests
  SOURCES tests/app/Services/ClipboardPreviewActionsTest.cpp
  LABELS widgets
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)
