# The preview engine's value types: kinds, actions and action descriptors.
vanto_library(vanto_preview_core
  SOURCES
    core/Preview/PreviewKind.cpp
    core/Preview/PreviewAction.cpp
  DEPS Qt6::Core)

vanto_test(preview_core_tests
  SOURCES tests/core/Preview/PreviewActionTest.cpp
  DEPS vanto_preview_core)
