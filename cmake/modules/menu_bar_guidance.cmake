# The tray icon's getting-started ring, driven by the tips, the history session, the panel's
# mode, the list's modal flag and the previewed item. The running program sets it up.
vanto_library(vanto_menu_bar_guidance
  SOURCES app/AppKit/MenuBarGuidanceBinding.cpp
  DEPS vanto_shell vanto_navigation vanto_history_access vanto_list_view_model vanto_settings Qt6::Core)
target_link_libraries(vanto_app_shell PUBLIC vanto_menu_bar_guidance)

vanto_test(menu_bar_guidance_tests
  SOURCES tests/app/AppKit/MenuBarGuidanceBindingTest.cpp
  LABELS widgets
  DEPS vanto_menu_bar_guidance vanto_user_presence_fake vanto_test_coordinator vanto_fakes)
