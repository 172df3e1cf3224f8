# The Exec line of desktop entries: quoting, escapes and field codes, for the login item and
# for opening files with a chosen application.
vanto_library(vanto_desktop_entry_exec
  SOURCES platform/workspace/DesktopEntryExec.cpp
  DEPS Qt6::Core)

vanto_test(desktop_entry_exec_tests
  SOURCES tests/platform/workspace/DesktopEntryExecTest.cpp
  DEPS vanto_desktop_entry_exec)

# Starting a desktop entry's application on files, detached.
vanto_library(vanto_desktop_entry_launcher
  SOURCES platform/workspace/DesktopEntryLauncher.cpp
  DEPS vanto_desktop_entry_exec vanto_platform_clipboard Qt6::Core)

vanto_test(desktop_entry_launcher_tests
  SOURCES tests/platform/workspace/DesktopEntryLauncherTest.cpp
  DEPS vanto_desktop_entry_launcher)
