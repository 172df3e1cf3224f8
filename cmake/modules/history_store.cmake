# The in-memory history store: records, byte accounting, deduplication, eviction,
# snapshots and memory-limit changes.
vanto_library(vanto_history_store
  SOURCES
    app/Storage/HistorySearchMatcher.cpp
    app/Storage/InMemoryClipboardStore.cpp
  DEPS vanto_history_model vanto_base ICU::uc)

vanto_test(history_store_tests
  SOURCES
    tests/app/Storage/InMemoryClipboardStoreInspector.cpp
    tests/app/Storage/InMemoryClipboardStoreTest.cpp
    tests/app/Storage/HistorySearchMatcherTest.cpp
  LABELS unit
  DEPS vanto_history_store)

vanto_benchmark(history_store_bench
  SOURCES bench/HistoryStoreBench.cpp
  DEPS vanto_history_store)
