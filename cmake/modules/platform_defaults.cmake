# The typed settings store ("user defaults"): the interface, an in-memory store and the
# Linux store kept as typed JSON.
vanto_library(vanto_platform_defaults
  SOURCES
    platform/UserDefaults.h
    platform/UserDefaults.cpp
    platform/MemoryUserDefaults.h
    platform/MemoryUserDefaults.cpp
    platform/JsonUserDefaults.h
    platform/JsonUserDefaults.cpp
  DEPS Qt6::Core)

vanto_test(platform_defaults_tests
  SOURCES
    tests/platform/MemoryUserDefaultsTest.cpp
    tests/platform/JsonUserDefaultsTest.cpp
  DEPS vanto_platform_defaults)
