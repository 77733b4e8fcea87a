# The receiving side's fuzz targets: every tests/fuzz/*.cpp is one libFuzzer
# program linked with the layer library it uses, which is compiled for the
# fuzzer's coverage like every layer below it (fuzzer-no-link, in
# CMakeLists.txt). The target fuzz builds them all; scripts/fuzz builds it
# (preset fuzz) and runs them.
add_custom_target(fuzz)
file(GLOB FUZZ_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
foreach(src ${FUZZ_SRC})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE brenko_link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${name})
endforeach()
