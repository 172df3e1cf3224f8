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
