# Saving previews to files, choosing an application and opening files: the desktop's file
# dialogs behind a seam, and the preview engine's exports and file operations over it.
vanto_library(vanto_file_dialogs
  SOURCES
    platform/dialogs/FileDialogs.h
    platform/dialogs/QtFileDialogs.cpp
    platform/dialogs/DialogOwner.h
    platform/dialogs/DialogOwner.cpp
  DEPS Qt6::Core Qt6::Widgets)

vanto_test(file_dialogs_tests
  SOURCES tests/platform/dialogs/QtFileDialogsTest.cpp
  LABELS widgets
  DEPS vanto_file_dialogs)

vanto_library(vanto_preview_file_operations
  SOURCES
    core/Preview/PreviewExport.cpp
    core/Preview/PreviewFileOperations.cpp
  DEPS vanto_preview_text vanto_file_dialogs vanto_desktop_entry_launcher Qt6::Gui Qt6::Widgets)

# The item actions save and open through these operations by default.
target_link_libraries(vanto_coordinator PUBLIC vanto_preview_file_operations)

vanto_test(preview_file_operations_tests
  SOURCES tests/core/Preview/PreviewFileOperationsTest.cpp
  LABELS widgets
  DEPS vanto_preview_file_operations)
