# The application shell's pieces over those layers: the menu-bar item with its menu and icon
# feedback, the capture-pause notifications, the restart and the carets' blink timeout.
vanto_library(vanto_shell
  SOURCES
    app/AppKit/MenuBarIconRenderer.cpp
    app/AppKit/MenuBarController.cpp
    app/AppKit/CapturePauseNotifier.cpp
    app/AppKit/SettingsSaveNotifier.cpp
    app/AppKit/ModalAlert.cpp
    app/AppKit/AppRestartController.cpp
    app/AppKit/CaretBlinkTimeout.cpp
  RESOURCES
    app/Resources/menu_bar.qrc
  DEPS vanto_guidance vanto_shell_platform vanto_capture_pause vanto_settings vanto_navigation vanto_history_model vanto_hotkey vanto_base Qt6::Widgets)

vanto_test(menu_bar_tests
  SOURCES
    tests/app/AppKit/MenuBarControllerTest.cpp
    tests/app/AppKit/MenuBarIconFeedbackTest.cpp
    tests/app/AppKit/AppRestartControllerTest.cpp
    tests/app/AppKit/CaretBlinkTimeoutTest.cpp
    tests/app/AppKit/ModalAlertTest.cpp
  LABELS widgets
  DEPS vanto_shell vanto_platform_defaults vanto_appearance vanto_fakes)

vanto_test(capture_pause_notifier_tests
  SOURCES tests/app/AppKit/CapturePauseNotifierTest.cpp
  DEPS vanto_shell vanto_fakes)

vanto_test(settings_save_notifier_tests
  SOURCES tests/app/AppKit/SettingsSaveNotifierTest.cpp
  DEPS vanto_shell vanto_platform_defaults vanto_test_coordinator vanto_fakes)
