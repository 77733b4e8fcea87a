# The packages. Windows: cpack makes the zip of the program
# (brenko-terminal-<version>-windows-x64.zip) and wixl the installer
# (brenko-terminal-<version>-x64.msi), both from the install tree of
# cmake/install.cmake. Linux: the Debian packages are made by Debian's own
# tools from debian/ (dpkg-buildpackage), not by this build.

if(WIN32)
  set(CPACK_PACKAGE_NAME brenko-terminal)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "Brenko terminal developers")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brenko-terminal-${PROJECT_VERSION}-windows-x64)
  include(CPack)
  include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
endif()

if(NOT BRENKO_TESTS)
  return()
endif()

# The package test builds the package and checks it: the Debian one from
# the source tree, the zip from this build tree.
if(WIN32)
  add_test(NAME package_windows_zip_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/windows_zip_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_windows_zip_test PROPERTIES LABELS package TIMEOUT 300)
else()
  add_test(NAME package_deb_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deb ${PROJECT_VERSION})
  set_tests_properties(package_deb_test PROPERTIES LABELS package TIMEOUT 1200)
endif()
