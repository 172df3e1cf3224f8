# The item actions over the program's own wiring: Save Text As…, Open With… and Reveal in
# Finder from a row's actions menu, on a private X server and session bus.
if(TARGET clipboard_owner_client)
  vanto_test(preview_actions_x11_tests
    SOURCES tests/app/AppKit/PreviewActionsX11Test.cpp
    LABELS x11 dbus
    MAIN dbus
    DEPS vanto_test_program vanto_app_shell vanto_fakes PkgConfig::XCB
    ENVIRONMENT "VANTO_OWNER_CLIENT=$<TARGET_FILE:clipboard_owner_client>")
  add_dependencies(preview_actions_x11_tests clipboard_owner_client)
endif()
