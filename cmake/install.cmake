# What `cmake --install` puts where. Linux, under the prefix (/usr in the
# Debian package, which debian/*.install share out between its two packages):
# the three programs, their man pages, the service's unit and the examples.
# Windows: the program, the configuration tool, the skin, a README and the
# licence, all in one directory, as the zip and the installer hold them.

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
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

install(TARGETS brenko-terminal brenko-config modemsim RUNTIME DESTINATION bin)

# The pages as they are; the Debian package installs them itself
# (dh_installman), compressed.
foreach(page brenko-terminal.8 brenko-config.1 modemsim.1 stations.opt.5 brenko-ports.5)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${CMAKE_SOURCE_DIR}/man/${page} DESTINATION share/man/man${section})
endforeach()

# The unit names the program by its installed path, known only when
# installing: the Debian package installs under /usr, `cmake --install
# --prefix` wherever it is told.
install(CODE "configure_file(\"${CMAKE_SOURCE_DIR}/packaging/brenko-terminal.service.in\"
  \"${CMAKE_BINARY_DIR}/packaging/brenko-terminal.service\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/packaging/brenko-terminal.service DESTINATION lib/systemd/system)

install(FILES
  ${CMAKE_SOURCE_DIR}/packaging/stations.conf
  ${CMAKE_SOURCE_DIR}/packaging/ports
  DESTINATION share/doc/brenko-terminal/examples)
