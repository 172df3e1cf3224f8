# Installing like a desktop application: the program, its desktop entry, its icon in the hicolor
# theme (the PNG sizes rendered at build time from the SVG) and its PAM service; and a Debian
# package of exactly those files.
if(NOT TARGET vanto)
  return()
endif()

include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Svg)

add_executable(vanto_render_icon packaging/RenderIcon.cpp)
target_link_libraries(vanto_render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(VANTO_ICON_SVG ${CMAKE_SOURCE_DIR}/app/Resources/AppIcon.svg)
set(VANTO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icon_outputs "")
foreach(size IN LISTS VANTO_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/com.nimbra.vanto.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND vanto_render_icon ${VANTO_ICON_SVG} ${size} ${png}
    DEPENDS vanto_render_icon ${VANTO_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icon_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vanto_icons ALL DEPENDS ${icon_outputs})

install(TARGETS vanto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VANTO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME com.nimbra.vanto.svg)

# The entry's Exec names the installed program by its full path (no shell, no search path); the
# path is fixed when the install runs, so `cmake --install --prefix` and the package get theirs.
set(install_entry_and_pam [[
  set(vanto_exec "${CMAKE_INSTALL_PREFIX}/@VANTO_BINDIR@/vanto")
  if(vanto_exec MATCHES "[ \t\"'\\\\`$%;]")
    message(FATAL_ERROR "The prefix ${CMAKE_INSTALL_PREFIX} cannot be written in a desktop entry's Exec")
  endif()
  set(VANTO_INSTALLED_EXEC "${vanto_exec}")
  configure_file("@VANTO_SOURCE@/packaging/com.nimbra.vanto.desktop.in"
                 "@VANTO_BINARY@/packaging/com.nimbra.vanto.desktop" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@VANTO_DATADIR@/applications" TYPE FILE
       FILES "@VANTO_BINARY@/packaging/com.nimbra.vanto.desktop")
  # PAM reads /etc/pam.d: a /usr install (the package) puts the service there, as GNU's
  # directory rules do for /usr; any other prefix keeps it inside the prefix.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(vanto_pam_dir "/etc/pam.d")
  else()
    set(vanto_pam_dir "${CMAKE_INSTALL_PREFIX}/etc/pam.d")
  endif()
  file(INSTALL DESTINATION "${vanto_pam_dir}" TYPE FILE
       FILES "@VANTO_SOURCE@/packaging/com.nimbra.vanto.pam" RENAME com.nimbra.vanto)
]])
set(VANTO_BINDIR ${CMAKE_INSTALL_BINDIR})
set(VANTO_DATADIR ${CMAKE_INSTALL_DATADIR})
set(VANTO_SOURCE ${CMAKE_SOURCE_DIR})
set(VANTO_BINARY ${CMAKE_BINARY_DIR})
string(CONFIGURE "${install_entry_and_pam}" install_entry_and_pam @ONLY)
install(CODE "${install_entry_and_pam}")

set(CPACK_PACKAGE_NAME nimbra-vanto)
set(CPACK_PACKAGE_VENDOR "Nimbra")
set(CPACK_PACKAGE_CONTACT "Nimbra Vanto maintainers <maintainers@nimbra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Clipboard history for the X11 desktop, kept in memory only")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening files and folders goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# The PAM service is configuration the administrator may edit: dpkg keeps their changes.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/pam.d/com.nimbra.vanto\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
# Installed as `cmake --install --prefix /usr` into the package's staging folder, so the entry,
# the icon paths and the PAM service are those of a /usr install.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

if(VANTO_BUILD_TESTS)
  add_test(NAME install_tests
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_tests PROPERTIES LABELS unit)
endif()
