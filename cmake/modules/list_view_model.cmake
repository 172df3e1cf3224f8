# The list view model: selection, search, filters and modal flags of the history list.
vanto_library(vanto_list_view_model
  SOURCES
    app/Services/history/ClipboardViewModel.cpp
  DEPS vanto_history_model Qt6::Core)

vanto_test(list_view_model_tests
  SOURCES
    tests/app/Services/history/ClipboardViewModelTest.cpp
  LABELS unit
  DEPS vanto_list_view_model)
