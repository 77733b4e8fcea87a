# The Windows installer, brenko-terminal-<version>-x64.msi, made by wixl
# (Debian's msitools) from packaging/windows/brenko-terminal.wxs.in and the
# files the zip holds. `cmake --build --preset windows --target installer`.

find_program(WIXL wixl REQUIRED)
# The same for every release: it tells Windows Installer that a newer
# package replaces an older one.
set(BRENKO_MSI_UPGRADE_CODE 2B6F7E23-A4CF-48D1-84CB-EA1DAE096E28)
set(BRENKO_MSI ${CMAKE_BINARY_DIR}/brenko-terminal-${PROJECT_VERSION}-x64.msi)

# wixl finds the files by names relative to the directory it runs in: they
# are gathered in msi/ under the names the installed files have.
set(stage ${CMAKE_BINARY_DIR}/msi)
set(TERMINAL_EXE terminal.exe)
set(CONFIG_EXE brenko-config.exe)
set(FACE_BMP face.bmp)
set(README_TXT README.txt)
set(LICENSE_TXT LICENSE.txt)
set(wxs_source ${CMAKE_SOURCE_DIR}/packaging/windows/brenko-terminal.wxs.in)
configure_file(${wxs_source} ${stage}/brenko-terminal.wxs @ONLY)

add_custom_command(OUTPUT ${BRENKO_MSI}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:terminal> ${stage}/terminal.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:brenko-config> ${stage}/brenko-config.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/res/face.bmp ${stage}/face.bmp
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/README.txt ${stage}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt
  COMMAND ${WIXL} -a x64 -o ${BRENKO_MSI} brenko-terminal.wxs
  WORKING_DIRECTORY ${stage}
  DEPENDS ${stage}/brenko-terminal.wxs terminal brenko-config ${CMAKE_SOURCE_DIR}/res/face.bmp
    ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_SOURCE_DIR}/LICENSE
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${BRENKO_MSI})

# The Wine test installs and removes it.
if(TARGET wine_installer_test)
  add_dependencies(wine_installer_test installer)
  target_compile_definitions(wine_installer_test PRIVATE
    BRENKO_MSI_PATH="${BRENKO_MSI}" BRENKO_MSI_UPGRADE_CODE="{${BRENKO_MSI_UPGRADE_CODE}}")
  target_link_libraries(wine_installer_test PRIVATE version msi)
endif()
