# Every tests/<layer>/*_test.cpp is one GoogleTest program labelled with its
# layer. Linux builds unit, sim and e2e; the Windows build builds wine, run
# through scripts/wine-run (the cross-compiling emulator).

if(WIN32)
  set(GTEST_SRC /usr/src/googletest/googletest)
  add_library(gtest_mingw STATIC ${GTEST_SRC}/src/gtest-all.cc ${GTEST_SRC}/src/gtest_main.cc)
  target_include_directories(gtest_mingw PUBLIC ${GTEST_SRC}/include ${GTEST_SRC})
  target_compile_options(gtest_mingw PRIVATE -w -fexec-charset=UTF-8)
  set(GTEST_LIBS gtest_mingw)
  set(LAYERS wine)
else()
  find_package(GTest REQUIRED)
  set(GTEST_LIBS GTest::gtest GTest::gtest_main GTest::gmock)
  set(LAYERS unit sim e2e)
endif()

# Test helpers: tests/support for the Linux layers, tests/support/win32 for
# the Wine layer.
if(WIN32)
  file(GLOB SUPPORT_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/win32/*.cpp)
else()
  file(GLOB SUPPORT_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
endif()
if(SUPPORT_SRC)
  add_library(test_support STATIC ${SUPPORT_SRC})
  target_link_libraries(test_support PUBLIC ${BRENKO_LIBS} ${GTEST_LIBS})
  target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})
  set(SUPPORT_LIB test_support)
endif()

foreach(layer ${LAYERS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${layer}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${SUPPORT_LIB} brenko_config_tool ${BRENKO_LIBS} ${GTEST_LIBS} brenko_version)
    if(NOT WIN32)
      target_link_libraries(${target} PRIVATE modemsim_lib)
      target_compile_definitions(${target} PRIVATE
        BRENKO_TERMINAL_PATH="$<TARGET_FILE:brenko-terminal>"
        BRENKO_CONFIG_PATH="$<TARGET_FILE:brenko-config>"
        MODEMSIM_PATH="$<TARGET_FILE:modemsim>"
        SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      add_dependencies(${target} brenko-terminal brenko-config modemsim)
    else()
      target_compile_definitions(${target} PRIVATE
        TERMINAL_EXE_PATH="$<TARGET_FILE:terminal>" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      add_dependencies(${target} terminal)
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${layer} TIMEOUT 900)
    # The UI driver's virtual desktops all lie at the same place of the one
    # shared display, and the driver reads the display's pixels and
    # pointer: the programs that use it take turns.
    if(WIN32)
      file(READ ${src} test_source)
      if(test_source MATCHES "support/win32/ui_driver\\.h")
        set_tests_properties(${target} PROPERTIES RESOURCE_LOCK wine_virtual_desktop)
      endif()
      # A program whose first line reads "// Wine locale: NAME" runs under
      # LC_ALL=NAME instead of ru_RU.UTF-8 (another ANSI code page).
      if(test_source MATCHES "^// Wine locale: ([A-Za-z_]+\\.UTF-8)")
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "BRENKO_WINE_LOCALE=${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
endforeach()

# The layer check itself, on a small tree with two includes against the
# layers and one file that keeps to them: both faults are named, nothing else.
if(NOT WIN32)
  add_test(NAME unit_layer_check_refuses_upward_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/tests/layers/upward
            -DSTAMP=${CMAKE_BINARY_DIR}/layers-fixture.checked -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  set_tests_properties(unit_layer_check_refuses_upward_includes PROPERTIES LABELS unit
    PASS_REGULAR_EXPRESSION "config/portable.cpp: #include <windows.h> outside a win32 folder\n *sched/reaches_up.cpp: #include \"app/program.h\"\n\n")
endif()
