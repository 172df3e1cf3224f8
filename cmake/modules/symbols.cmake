# Every symbol name the sources write is drawn: the names are collected from the sources at
# build time and looked up among the drawings of every library that brings some.
if(VANTO_BUILD_TESTS)
  file(GLOB_RECURSE VANTO_SYMBOL_SCAN_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/app/*.cpp
    ${CMAKE_SOURCE_DIR}/core/*.h ${CMAKE_SOURCE_DIR}/core/*.cpp
    ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
    ${CMAKE_SOURCE_DIR}/base/*.h ${CMAKE_SOURCE_DIR}/base/*.cpp)
  set(VANTO_SYMBOL_NAMES ${CMAKE_BINARY_DIR}/generated/symbols/SymbolNamesInSources.inc)
  add_custom_command(OUTPUT ${VANTO_SYMBOL_NAMES}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DOUTPUT=${VANTO_SYMBOL_NAMES}
            -P ${CMAKE_SOURCE_DIR}/tests/structure/ScanSymbolNames.cmake
    DEPENDS ${VANTO_SYMBOL_SCAN_SOURCES} ${CMAKE_SOURCE_DIR}/tests/structure/ScanSymbolNames.cmake
    COMMENT "Collecting the symbol names the sources use")
endif()

vanto_test(symbol_drawings_tests
  ALONE
  SOURCES tests/app/Views/SymbolDrawingsTest.cpp
  LABELS widgets
  DEPS vanto_settings_views vanto_history_views vanto_history_list vanto_preview_media vanto_guidance
       vanto_tooltips)
if(TARGET symbol_drawings_tests)
  target_sources(symbol_drawings_tests PRIVATE ${VANTO_SYMBOL_NAMES})
  target_include_directories(symbol_drawings_tests PRIVATE ${CMAKE_BINARY_DIR}/generated/symbols)
endif()
