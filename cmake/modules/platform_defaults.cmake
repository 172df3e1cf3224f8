# The typed settings store ("user defaults"): the interface, an in-memory store and the
# Linux store kept as typed JSON.
vanto_library(vanto_platform_defaults
  SOURCES
    platform/defaults/UserDefaults.h
    platform/defaults/UserDefaults.cpp
    platform/defaults/MemoryUserDefaults.h
    platform/defaults/MemoryUserDefaults.cpp
    platform/defaults/JsonUserDefaults.h
    platform/defaults/JsonUserDefaults.cpp
  DEPS Qt6::Core)

vanto_test(platform_defaults_tests
  SOURCES
    tests/platform/defaults/MemoryUserDefaultsTest.cpp
    tests/platform/defaults/JsonUserDefaultsTest.cpp
  DEPS vanto_platform_defaults)
