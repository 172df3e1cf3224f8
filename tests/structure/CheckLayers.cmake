# Fails when an include runs back up the layers, when code outside the start-up chooses a Linux
# implementation, or when a fake sits among the program's own sources.
#
#   cmake -DROOT=<source root> -P tests/structure/CheckLayers.cmake
#
# Layers, from the top: app, core, platform, base. A file may include its own layer and the
# ones below it. Only app/AppKit and app/main.cpp name Linux implementations; everything else
# receives interfaces.

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(layers base platform core app)
# Linux implementations are named after what they speak.
set(implementation_pattern "^(X11|AtSpi|Pam|Portal|Xdg|Canberra|Freedesktop|Logind|DBus|Qt[A-Z]|Json)")

set(faults "")
set(count 0)
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "^Fake")
      string(APPEND faults "${file}: a fake among the program's sources (fakes belong in tests/support)\n")
      math(EXPR count "${count} + 1")
    endif()
    set(chooses FALSE)
    if(file MATCHES "^app/AppKit/" OR file STREQUAL "app/main.cpp" OR file MATCHES "^platform/")
      set(chooses TRUE)
    endif()
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]+" top "${included}")
      list(FIND layers "${top}" included_rank)
      if(included_rank GREATER rank)
        string(APPEND faults "${file}: includes ${included}, a layer above ${layer}\n")
        math(EXPR count "${count} + 1")
      endif()
      get_filename_component(included_name "${included}" NAME)
      if(top STREQUAL "platform" AND NOT chooses AND included_name MATCHES "${implementation_pattern}")
        string(APPEND faults "${file}: includes ${included}, a Linux implementation chosen outside app/AppKit\n")
        math(EXPR count "${count} + 1")
      endif()
      if(included_name MATCHES "^Fake")
        string(APPEND faults "${file}: includes the fake ${included}\n")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(count GREATER 0)
  message("${faults}")
  message(FATAL_ERROR "${count} faults in the layers")
endif()
message(STATUS "Layers: every include points down, and only the start-up chooses implementations")
