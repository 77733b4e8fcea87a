# Benchmarks (Linux): every bench/*.cpp is a program of its own, linked with
# the core; bench/run builds and runs them.
file(GLOB BENCH_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${BENCH_SRC})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${BRENKO_LIBS})
endforeach()
