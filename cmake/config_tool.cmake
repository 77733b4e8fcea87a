# brenko-config, for both platforms: the commands as a library the tests
# link, and the program.

file(GLOB CONFIG_TOOL_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/brenko-config/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/brenko-config/${PLAT}/*.cpp)
list(FILTER CONFIG_TOOL_SRC EXCLUDE REGEX "/main\\.cpp$")
add_library(brenko_config_tool STATIC ${CONFIG_TOOL_SRC})
target_link_libraries(brenko_config_tool PUBLIC brenko_sched)
add_executable(brenko-config ${CMAKE_SOURCE_DIR}/tools/brenko-config/main.cpp)
target_link_libraries(brenko-config PRIVATE brenko_config_tool brenko_version)
if(WIN32)
  brenko_version_resource(brenko-config "Brenko terminal configuration tool")
endif()
