# Linux: the headless program, the configuration tool and the modem simulator.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

add_executable(brenko-terminal ${CMAKE_SOURCE_DIR}/app/posix/main.cpp ${CMAKE_SOURCE_DIR}/app/posix/service_notify.cpp)
target_link_libraries(brenko-terminal PRIVATE ${BRENKO_LIBS} brenko_version PkgConfig::SYSTEMD)

file(GLOB MODEMSIM_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/modemsim/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/modemsim/posix/*.cpp)
list(FILTER MODEMSIM_SRC EXCLUDE REGEX "/main\\.cpp$")
add_library(modemsim_lib STATIC ${MODEMSIM_SRC})
target_include_directories(modemsim_lib PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(modemsim_lib PUBLIC Threads::Threads util)
add_executable(modemsim ${CMAKE_SOURCE_DIR}/tools/modemsim/main.cpp)
target_link_libraries(modemsim PRIVATE modemsim_lib brenko_version)
if(BRENKO_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/bench.cmake)
endif()
