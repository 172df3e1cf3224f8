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
    platform/login/LoginItemService.h
    platform/login/XdgAutostartLoginItem.cpp
    app/Models/LaunchAtLoginManager.cpp
  DEPS vanto_base vanto_desktop_entry_exec Qt6::Core)

vanto_test(login_item_tests
  SOURCES
    tests/platform/login/XdgAutostartLoginItemTest.cpp
    tests/app/Models/LaunchAtLoginManagerTest.cpp
  DEPS vanto_login_item vanto_fakes)

# The system appearance (desktop portal) and the application's palette.
vanto_library(vanto_appearance
  SOURCES
    platform/appearance/SystemAppearance.h
    platform/appearance/ApplicationAppearance.h
    platform/appearance/PortalSystemAppearance.h
    platform/appearance/PortalSystemAppearance.cpp
    platform/appearance/QtApplicationAppearance.cpp
  DEPS vanto_platform_portal Qt6::Core Qt6::Gui Qt6::DBus)

# The settings model.
vanto_library(vanto_settings
  SOURCES
    app/Models/AppSettings.h
    app/Models/AppSettings.cpp
  DEPS vanto_platform_defaults vanto_getting_started vanto_login_item vanto_appearance vanto_hotkey vanto_base)

vanto_test(settings_tests
  SOURCES tests/app/Models/AppSettingsTest.cpp
  DEPS vanto_settings vanto_fakes)

vanto_test(appearance_dbus_tests
  SOURCES
    tests/platform/appearance/PortalSystemAppearanceTest.cpp
  LABELS dbus
  MAIN dbus
  DEPS vanto_appearance Qt6::DBus)

vanto_test(appearance_widgets_tests
  SOURCES tests/platform/appearance/QtApplicationAppearanceTest.cpp
  LABELS widgets
  DEPS vanto_appearance Qt6::Widgets vanto_fakes)
