# The preview engine: kinds, actions and action descriptors, the focus rule of preview
# inputs and the count of user-perceived characters.
vanto_library(vanto_preview_core
  SOURCES
    core/Preview/PreviewKind.cpp
    core/Preview/PreviewAction.cpp
    core/Preview/PreviewFocus.cpp
    core/Preview/GraphemeClusters.cpp
    core/Preview/DisplaySegments.cpp
  DEPS Qt6::Core ICU::uc ICU::i18n)

vanto_test(preview_core_tests
  SOURCES
    tests/core/Preview/PreviewActionTest.cpp
    tests/core/Preview/DisplaySegmentsTest.cpp
    tests/core/Preview/GraphemeClustersTest.cpp
  DEPS vanto_preview_core)
