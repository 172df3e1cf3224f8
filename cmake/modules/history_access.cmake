# The history-window lock: device-owner authentication before the history panel opens.
vanto_library(vanto_history_access
  SOURCES
    app/Services/hiddenitems/ClipboardHistoryAccessController.cpp
  DEPS vanto_user_presence vanto_settings vanto_history_model vanto_base Qt6::Core)

vanto_test(history_access_tests
  SOURCES
    tests/app/Services/hiddenitems/ClipboardHistoryAccessControllerTest.cpp
  LABELS unit
  DEPS vanto_history_access vanto_user_presence_fake)
