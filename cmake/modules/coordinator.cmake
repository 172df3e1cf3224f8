# The history facade and the coordinator: captured copies become history entries, the visible
# list is reloaded on the search queue, chosen entries go back to the clipboard with the export
# marker, and the item commands, hidden items, list navigation and the offer of item actions.
vanto_library(vanto_coordinator
  SOURCES
    app/Services/history/ClipboardCoordinator.cpp
    app/Services/history/ClipboardCoordinatorCommands.cpp
    app/Services/history/ClipboardCoordinatorReload.cpp
    app/Services/history/ClipboardCoordinatorWriteBack.cpp
    app/Services/history/ClipboardCoordinatorFileFeedback.cpp
    app/Services/history/ClipboardManager.cpp
    app/Services/history/ClipboardManagerHiddenItems.cpp
    app/Services/history/ClipboardPreviewActions.cpp
    app/Services/history/ClipboardPreviewLabels.cpp
    app/Services/history/ClipboardPreviewRequest.cpp
    app/Services/history/PreviewWindowControlling.h
  DEPS vanto_capture vanto_history_store vanto_settings vanto_capture_pause vanto_hidden_items vanto_navigation
       vanto_history_access vanto_list_view_model vanto_history_model vanto_preview_core vanto_core_model
       vanto_platform_clipboard vanto_platform_sounds vanto_base Qt6::Core Qt6::Gui Qt6::Widgets)

vanto_test(coordinator_tests
  SOURCES
    tests/app/Services/history/ClipboardCoordinatorCaptureTest.cpp
    tests/app/Services/history/ClipboardCoordinatorCommandsTest.cpp
    tests/app/Services/history/ClipboardCoordinatorReloadTest.cpp
    tests/app/Services/history/ClipboardCoordinatorWriteBackTest.cpp
    tests/app/Services/history/ClipboardCoordinatorOwnerGoneTest.cpp
    tests/app/Services/history/ClipboardManagerHiddenItemsTest.cpp
    tests/app/Services/history/ClipboardManagerNavigationTest.cpp
  LABELS unit
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)

# The facade over the real X11 clipboard and monitor, against xclip, and as the start-up wires it.
vanto_test(coordinator_x11_tests
  SOURCES tests/app/Services/history/ClipboardManagerX11Test.cpp
  LABELS x11
  ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>"
  DEPS vanto_coordinator vanto_app_shell vanto_user_presence_fake vanto_test_coordinator PkgConfig::XCB)
if(TARGET coordinator_x11_tests)
  # Owners that quit as they hand over a picture, or empty the clipboard as they quit.
  add_dependencies(coordinator_x11_tests clipboard_owner_client)
endif()

# The actions offered on an item, the validity of their requests, and the cancellation of a
# running operation with its dialog.
vanto_test(preview_actions_tests
  SOURCES tests/app/Services/history/ClipboardPreviewActionsTest.cpp
  LABELS widgets
  DEPS vanto_coordinator vanto_user_presence_fake vanto_test_coordinator)
