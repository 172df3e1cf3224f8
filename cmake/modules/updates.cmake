# The update check: the feed's configuration and identifier, the feed reader and the network
# client (check and report only; nothing is downloaded or run).
set(VANTO_UPDATE_FEED_URL "" CACHE STRING "The update feed's address (empty: no update channel)")
set(VANTO_UPDATE_PUBLIC_KEY "" CACHE STRING "The update channel's public key, base64 of 32 bytes")
set(VANTO_ENVIRONMENT "prod" CACHE STRING "\"dev\" for a development build")

vanto_library(vanto_platform_updates
  SOURCES
    platform/updates/UpdateBuildConstants.h
    platform/updates/UpdateConfiguration.h
    platform/updates/UpdateConfiguration.cpp
    platform/updates/Appcast.h
    platform/updates/Appcast.cpp
    platform/updates/UpdateFeedClient.h
    platform/updates/NetworkUpdateFeedClient.cpp
  DEPS vanto_platform_defaults Qt6::Core Qt6::Network)
target_compile_definitions(vanto_platform_updates PRIVATE
  VANTO_UPDATE_FEED_URL="${VANTO_UPDATE_FEED_URL}"
  VANTO_UPDATE_PUBLIC_KEY="${VANTO_UPDATE_PUBLIC_KEY}"
  VANTO_ENVIRONMENT="${VANTO_ENVIRONMENT}")

vanto_test(platform_updates_tests
  SOURCES
    tests/platform/updates/UpdateConfigurationTest.cpp
    tests/platform/updates/AppcastTest.cpp
    tests/platform/updates/NetworkUpdateFeedClientTest.cpp
  DEPS vanto_platform_updates)

# The outside links with their host allow-list, and the licence notices' text.
vanto_library(vanto_platform_links
  SOURCES
    platform/links/ExternalLinks.h
    platform/links/ExternalLinks.cpp
    platform/links/ThirdPartyNotices.h
    platform/links/ThirdPartyNotices.cpp
  RESOURCES platform/links/links.qrc platform/links/licenses.qrc
  DEPS Qt6::Core)

vanto_test(platform_links_tests
  SOURCES tests/platform/links/ExternalLinksTest.cpp
  DEPS vanto_platform_links)

# The application's update check: launch decisions, manual checks and their reports.
vanto_library(vanto_updates
  SOURCES
    app/Updates/UpdateManager.h
    app/Updates/UpdateManager.cpp
  DEPS vanto_platform_updates vanto_platform_links vanto_platform_defaults Qt6::Core)

vanto_test(update_manager_tests
  SOURCES tests/app/Updates/UpdateManagerTest.cpp
  DEPS vanto_updates)

# The program's update manager with its report dialogs.
vanto_library(vanto_update_shell
  SOURCES
    app/Updates/UpdateReports.h
    app/Updates/UpdateReports.cpp
    app/Updates/ThirdPartyLicenseController.h
    app/Updates/ThirdPartyLicenseController.cpp
  DEPS vanto_updates vanto_shell vanto_settings vanto_history_model vanto_file_dialogs Qt6::Widgets)
target_compile_definitions(vanto_update_shell PRIVATE VANTO_APP_VERSION="${PROJECT_VERSION}")

# The report dialogs: one at a time, a later check's report taking over the one still open.
vanto_test(update_reports_tests
  SOURCES tests/app/Updates/UpdateReportsTest.cpp
  LABELS widgets
  DEPS vanto_update_shell)

# Checks the notices against the libraries the built program loads.
vanto_test(third_party_license_tests
  SOURCES tests/app/Updates/ThirdPartyLicenseControllerTest.cpp
  LABELS widgets
  ENVIRONMENT "VANTO_EXECUTABLE=$<TARGET_FILE:vanto>"
  DEPS vanto_update_shell)
if(TARGET third_party_license_tests)
  add_dependencies(third_party_license_tests vanto)
endif()
