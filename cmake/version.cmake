# The release number, written only in project() in CMakeLists.txt, reaches
# the programs that print it as the macro BRENKO_VERSION (a string), and the
# Windows programs' version resource as its four numbers.
add_library(brenko_version INTERFACE)
target_compile_definitions(brenko_version INTERFACE BRENKO_VERSION="${PROJECT_VERSION}")

# The Debian package takes its version from debian/changelog: a release
# that changes one number and not the other stops here.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog)
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
if(NOT changelog_top MATCHES "^brenko-terminal \\(${version_pattern}\\) ")
  message(FATAL_ERROR "debian/changelog begins \"${changelog_top}\", not version ${PROJECT_VERSION} of project()")
endif()

# A Windows program's version resource: FileVersion and ProductVersion are
# the project's version, with the program's own description and file name.
function(brenko_version_resource target description)
  set(VERSION_DESCRIPTION ${description})
  set(VERSION_FILE_NAME ${target}.exe)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in
    ${CMAKE_BINARY_DIR}/version/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/version/${target}.rc)
endfunction()
