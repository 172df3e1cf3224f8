# The desktop portal's settings, read once and followed; the appearance and the desktop
# preferences take their values from it.
vanto_library(vanto_platform_portal
  SOURCES
    platform/portal/PortalSettingsReader.h
    platform/portal/PortalSettingsReader.cpp
  DEPS Qt6::Core Qt6::DBus)
