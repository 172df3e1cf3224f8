# Rounded window corners: painted clear and smooth where a compositor shows clear pixels, cut by
# the window's shape where none does.
vanto_library(vanto_window_corners
  SOURCES
    core/AppKit/RoundedWindowCorners.cpp
  DEPS Qt6::Widgets)
