# The release number, written only in project() in CMakeLists.txt, reaches
# the programs that print it as the macro BRENKO_VERSION (a string).
add_library(brenko_version INTERFACE)
target_compile_definitions(brenko_version INTERFACE BRENKO_VERSION="${PROJECT_VERSION}")
