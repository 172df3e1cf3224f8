# The panel's navigation state: its mode, the clear-all and paste-permission presentations with
# the modal flag, and the item-preview bookkeeping.
vanto_library(vanto_navigation
  SOURCES
    app/Models/MainViewMode.h
    app/Models/ClearAllHistoryAuthorizationGate.cpp
    app/Models/AppNavigationState.cpp
  DEPS vanto_hidden_items vanto_list_view_model vanto_history_model vanto_base Qt6::Core)

vanto_test(navigation_tests
  SOURCES
    tests/app/Models/AppNavigationStateTest.cpp
  LABELS unit
  DEPS vanto_navigation vanto_user_presence_fake)
