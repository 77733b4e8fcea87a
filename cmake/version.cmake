# The release number as a header (brenko_version.h) for the programs that
# print it; project() in CMakeLists.txt is the only place it is written.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/brenko_version.h @ONLY)
add_library(brenko_version INTERFACE)
target_include_directories(brenko_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
