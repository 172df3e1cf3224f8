# Guidance: the getting-started rings with their shared pulse, the keyboard focus ring, the
# empty-state view, the tip card and the shortcut key caps. Free of the history and the settings:
# callers pass texts and styles.
vanto_library(vanto_guidance
  SOURCES
    core/Views/ClipboardGuidanceStyle.cpp
    core/Views/ClipboardEmptyStateView.cpp
    core/Views/GettingStartedTipView.cpp
    core/Views/TimingCurve.cpp
    core/Views/ShortcutKeycapsView.cpp
    core/Views/GettingStartedHighlightPulse.cpp
    core/Views/GettingStartedHighlightView.cpp
    core/Views/FocusRing.cpp
    core/Views/MessageBoxTitle.cpp
  RESOURCES core/Views/GuidanceSymbols.qrc
  DEPS vanto_tooltips vanto_desktop_preferences vanto_base Qt6::Widgets)

vanto_test(guidance_views_tests
  SOURCES
    tests/core/Views/ClipboardEmptyStateViewTest.cpp
    tests/core/Views/GettingStartedTipViewTest.cpp
    tests/core/Views/ShortcutKeycapsViewTest.cpp
    tests/core/Views/GettingStartedHighlightViewTest.cpp
    tests/core/Views/FocusRingTest.cpp
  LABELS widgets
  DEPS vanto_guidance vanto_fakes)

# The getting-started card as the history window shows it, over the settings and the design tokens.
vanto_library(vanto_getting_started_card
  SOURCES app/Views/Components/ClipboardGettingStartedView.cpp
  DEPS vanto_guidance vanto_design_system vanto_settings vanto_history_model)

vanto_test(getting_started_card_tests
  SOURCES tests/app/Views/Components/ClipboardGettingStartedViewTest.cpp
  LABELS widgets
  DEPS vanto_getting_started_card vanto_platform_defaults vanto_login_item vanto_appearance vanto_fakes)
