# One library per layer, each linked to the one below it only: platform,
# config, link, sched, then the shells' common part in app/. A call that
# runs upward does not link, and the build checks every include against the
# same order, the folders inside link/, the tests' own seams and where a
# system's headers may be included (cmake/check_layers.cmake).

# A layer's folders of one concern each (`parts`, the link's) build into the
# same library as its own files.
function(brenko_layer name dir)
  file(GLOB portable CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(part ${${name}_PARTS})
    file(GLOB in_part CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/${part}/*.cpp)
    list(APPEND portable ${in_part})
  endforeach()
  file(GLOB system CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/${PLAT}/*.cpp)
  # The entry points are not part of the libraries, nor is the headless
  # program's word to systemd (it alone links libsystemd).
  list(FILTER system EXCLUDE REGEX "/app/(posix/(main|service_notify)|win32/winmain)\\.cpp$")
  add_library(${name} STATIC ${portable} ${system})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  add_dependencies(${name} layer_check)
endfunction()

file(GLOB_RECURSE LAYER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/config/*.cpp ${CMAKE_SOURCE_DIR}/config/*.h
  ${CMAKE_SOURCE_DIR}/link/*.cpp ${CMAKE_SOURCE_DIR}/link/*.h
  ${CMAKE_SOURCE_DIR}/sched/*.cpp ${CMAKE_SOURCE_DIR}/sched/*.h
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h
  ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h)
list(FILTER LAYER_SOURCES EXCLUDE REGEX "/tests/layers/")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/layers.checked
          -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${LAYER_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking includes against the layers"
  VERBATIM)
add_custom_target(layer_check DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)

if(WIN32)
  set(PLATFORM_SYSTEM_LIBS kernel32 user32 ws2_32)
  set(CONFIG_SYSTEM_LIBS advapi32)
  set(APP_SYSTEM_LIBS gdi32 comdlg32 shell32 comctl32 ole32 user32)
endif()

brenko_layer(brenko_platform platform Threads::Threads ${PLATFORM_SYSTEM_LIBS})
brenko_layer(brenko_config config brenko_platform ZLIB::ZLIB ${CONFIG_SYSTEM_LIBS})
# The link by concern (docs/ARCHITECTURE.md): what every part of a call
# shares, the secure call, the inbox and outbox files, the extended and the
# basic transfer, the modem line; the link's own files join them.
set(brenko_link_PARTS call secure store ext basic line)
brenko_layer(brenko_link link brenko_config ZLIB::ZLIB Gcrypt::Gcrypt)
brenko_layer(brenko_sched sched brenko_link)
brenko_layer(brenko_app app brenko_sched ${APP_SYSTEM_LIBS})
