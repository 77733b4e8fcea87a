# cpack: in the linux build the Debian package
# brenko-terminal_<version>_amd64.deb (a system service with its own user),
# in the windows build a zip of the Windows program.

set(CPACK_PACKAGE_NAME brenko-terminal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brenko terminal")
set(CPACK_PACKAGE_CONTACT "Brenko terminal developers <brenko-terminal@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unattended file exchange between computers over dial-up modems")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brenko-terminal-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # (No semicolon in it: CMake would take it for a list separator.)
  set(CPACK_PACKAGE_DESCRIPTION
    "A resident program that exchanges files with other computers (stations)\n"
    "over dial-up modems on a serial port. A file dropped into a station's\n"
    "outbox is delivered inside that station's daily dialing window. The\n"
    "rest of the time the program answers calls and stores the callers' files in\n"
    "their inboxes. It interoperates with the Windows program.\n"
    "\n"
    "The package holds the headless program brenko-terminal and its system\n"
    "service (user brenko, program directory /var/lib/brenko-terminal), the\n"
    "configuration tool brenko-config and the modem line simulator modemsim.")
  string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  # The libraries' packages come from the programs themselves; the
  # maintainer scripts add the user with adduser.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "logrotate")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

# The package test builds the package from this tree and checks it.
if(WIN32)
  set(package_test windows_zip_test)
else()
  set(package_test deb_test)
endif()
add_test(NAME package_${package_test}
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/${package_test}.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(package_${package_test} PROPERTIES LABELS package TIMEOUT 300)
