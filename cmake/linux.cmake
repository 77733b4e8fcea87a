# Linux: the headless program, the configuration tool and the modem simulator.

add_executable(brenko-terminal ${CMAKE_SOURCE_DIR}/app/posix/main.cpp)
target_link_libraries(brenko-terminal PRIVATE ${BRENKO_LIBS})

file(GLOB CONFIG_TOOL_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/brenko-config/*.cpp)
list(FILTER CONFIG_TOOL_SRC EXCLUDE REGEX "/main\\.cpp$")
add_library(brenko_config_tool STATIC ${CONFIG_TOOL_SRC})
target_link_libraries(brenko_config_tool PUBLIC ${BRENKO_LIBS})
add_executable(brenko-config ${CMAKE_SOURCE_DIR}/tools/brenko-config/main.cpp)
target_link_libraries(brenko-config PRIVATE brenko_config_tool)

file(GLOB MODEMSIM_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/modemsim/*.cpp)
list(FILTER MODEMSIM_SRC EXCLUDE REGEX "/main\\.cpp$")
add_library(modemsim_lib STATIC ${MODEMSIM_SRC})
target_include_directories(modemsim_lib PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(modemsim_lib PUBLIC Threads::Threads util)
add_executable(modemsim ${CMAKE_SOURCE_DIR}/tools/modemsim/main.cpp)
target_link_libraries(modemsim PRIVATE modemsim_lib)
include(${CMAKE_CURRENT_LIST_DIR}/bench.cmake)
