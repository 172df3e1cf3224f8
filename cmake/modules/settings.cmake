# The settings model and the services it keeps in step: getting-started tips, the system
# appearance, the login item.
vanto_library(vanto_getting_started
  SOURCES
    core/Services/GettingStartedTip.cpp
    core/Services/GettingStartedController.h
    core/Services/GettingStartedController.cpp
  DEPS vanto_platform_defaults Qt6::Core)

vanto_test(getting_started_tests
  SOURCES tests/core/Services/GettingStartedControllerTest.cpp
  DEPS vanto_getting_started)

# Launch at login: the login-item service (an XDG autostart entry) and its manager.
vanto_library(vanto_login_item
  SOURCES
    platform/LoginItemService.h
    platform/FakeLoginItemService.cpp
    platform/XdgAutostartLoginItem.cpp
    app/Services/LaunchAtLoginManager.cpp
  DEPS vanto_core_kit Qt6::Core)

vanto_test(login_item_tests
  SOURCES
    tests/platform/XdgAutostartLoginItemTest.cpp
    tests/app/Services/LaunchAtLoginManagerTest.cpp
  DEPS vanto_login_item)
