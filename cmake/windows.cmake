# Windows: the GUI program and the configuration tool, cross-built with mingw-w64.

file(GLOB RC_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*.rc)
add_executable(terminal WIN32 ${CMAKE_SOURCE_DIR}/app/win32/winmain.cpp ${RC_FILES})
target_link_libraries(terminal PRIVATE ${BRENKO_LIBS})
set_target_properties(terminal PROPERTIES OUTPUT_NAME terminal)
brenko_version_resource(terminal "Brenko terminal: file exchange over dial-up modems")

# The .rc file names its icons; rebuild it when res/draw.py redraws them.
file(GLOB RC_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/icons/*.ico)
set_source_files_properties(${RC_FILES} PROPERTIES OBJECT_DEPENDS "${RC_ICONS}")

# The program loads its skin from its own directory at run time.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/face.bmp
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/res/face.bmp ${CMAKE_BINARY_DIR}/face.bmp
  DEPENDS ${CMAKE_SOURCE_DIR}/res/face.bmp
  VERBATIM)
add_custom_target(skin ALL DEPENDS ${CMAKE_BINARY_DIR}/face.bmp)
add_dependencies(terminal skin)
