# The desktop's file manager, asked to show files selected; and the reveal of an
# item's files through it.
vanto_library(vanto_file_manager
  SOURCES
    platform/filemanager/FileManager.h
    platform/filemanager/FreedesktopFileManager.cpp
  DEPS Qt6::Core Qt6::DBus Qt6::Gui)

vanto_library(vanto_file_reference_actions
  SOURCES app/Services/history/FileReferenceActions.cpp
  DEPS vanto_file_manager vanto_history_model vanto_capture_pause vanto_core_model)

vanto_test(file_manager_dbus_tests
  SOURCES tests/platform/filemanager/FreedesktopFileManagerTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_file_manager Qt6::DBus)

vanto_test(file_reference_actions_tests
  SOURCES tests/app/Services/history/FileReferenceActionsTest.cpp
  LABELS unit
  DEPS vanto_file_reference_actions vanto_fakes)

vanto_test(file_reference_actions_dbus_tests
  SOURCES tests/app/Services/history/FileReferenceActionsDBusTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_file_reference_actions Qt6::DBus)
