# What `cmake --install` puts where. Linux, under the prefix (/usr in the
# Debian package): the three programs, their man pages, the service's unit
# and the examples. Windows: the program, the configuration tool, the skin
# and a README, all in one directory, as the zip holds them.

if(WIN32)
  # The README as Notepad reads it in any language: UTF-8 with its byte
  # order mark and CRLF line ends (kept LF in the tree).
  set(readme_source ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_source})
  file(READ ${readme_source} readme)
  string(CONFIGURE "${readme}" readme @ONLY)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  string(ASCII 239 187 191 bom)
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${bom}${readme}")

  install(TARGETS terminal brenko-config RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/res/face.bmp ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  return()
endif()

install(TARGETS brenko-terminal brenko-config modemsim RUNTIME DESTINATION bin)

# Man pages are installed compressed, as Debian has them.
set(man_pages "")
foreach(page brenko-terminal.1 brenko-config.1 modemsim.1)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  set(packed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${packed}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND man_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION share/man/man1)

# The unit names the program by its installed path, known only when
# installing: cpack installs under /usr, `cmake --install --prefix`
# wherever it is told.
install(CODE "configure_file(\"${CMAKE_SOURCE_DIR}/packaging/brenko-terminal.service.in\"
  \"${CMAKE_BINARY_DIR}/packaging/brenko-terminal.service\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/packaging/brenko-terminal.service DESTINATION lib/systemd/system)

install(FILES
  ${CMAKE_SOURCE_DIR}/packaging/brenko-terminal.logrotate
  ${CMAKE_SOURCE_DIR}/packaging/stations.conf
  ${CMAKE_SOURCE_DIR}/packaging/ports
  DESTINATION share/doc/brenko-terminal/examples)
