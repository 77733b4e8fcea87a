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
# The helpers use the link at most (the Wine ones the configuration).
if(WIN32)
  set(SUPPORT_LAYER brenko_config)
else()
  set(SUPPORT_LAYER brenko_link)
endif()
add_library(test_support STATIC ${SUPPORT_SRC})
target_link_libraries(test_support PUBLIC ${SUPPORT_LAYER} ${GTEST_LIBS})
target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})

# A test program links what it includes, and waits only for the programs it
# starts, so a change in one layer relinks the tests of that layer and the
# ones above it, not all of them. Its needs are read from its text and from
# the test headers it includes (tests/..., or beside the file): the highest
# layer it includes, brenko-config's or modemsim's library, the helpers, and
# each program whose path macro it names.
function(test_text src out)
  set(todo ${src})
  set(seen "")
  set(text "")
  while(todo)
    list(POP_FRONT todo file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${file})
    file(READ ${file} body)
    string(APPEND text "${body}")
    get_filename_component(dir ${file} DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${body}")
    foreach(include ${includes})
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" header "${include}")
      if(EXISTS ${dir}/${header} AND dir MATCHES "/tests(/|$)")
        list(APPEND todo ${dir}/${header})
      elseif(header MATCHES "^tests/" AND EXISTS ${CMAKE_SOURCE_DIR}/${header})
        list(APPEND todo ${CMAKE_SOURCE_DIR}/${header})
      endif()
    endforeach()
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(link_test_needs target text)
  set(libs "")
  foreach(layer app sched link config platform)
    if(text MATCHES "#include \"${layer}/")
      list(APPEND libs brenko_${layer})
      break()
    endif()
  endforeach()
  if(text MATCHES "#include \"res/" AND NOT "brenko_app" IN_LIST libs)
    list(APPEND libs brenko_app)
  endif()
  if(text MATCHES "#include \"tools/brenko-config/")
    list(APPEND libs brenko_config_tool)
  endif()
  if(text MATCHES "#include \"tools/modemsim/")
    list(APPEND libs modemsim_lib)
  endif()
  # The helpers' library, for a helper built from a source of its own.
  string(REGEX MATCHALL "#include \"tests/support/[^\"]+\\.h\"" helpers "${text}")
  foreach(helper ${helpers})
    string(REGEX REPLACE "#include \"(.+)\\.h\"" "\\1.cpp" helper_source "${helper}")
    if(EXISTS ${CMAKE_SOURCE_DIR}/${helper_source})
      list(APPEND libs test_support)
      break()
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs} ${GTEST_LIBS} brenko_version)
  target_compile_definitions(${target} PRIVATE SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Its includes name the tree's root, also when it links no layer.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  if(WIN32)
    set(programs TERMINAL_EXE_PATH terminal)
  else()
    set(programs BRENKO_TERMINAL_PATH brenko-terminal BRENKO_CONFIG_PATH brenko-config MODEMSIM_PATH modemsim)
  endif()
  while(programs)
    list(POP_FRONT programs macro program)
    if(text MATCHES "${macro}")
      target_compile_definitions(${target} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
      add_dependencies(${target} ${program})
    endif()
  endwhile()
endfunction()

foreach(layer ${LAYERS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${layer}_${name})
    add_executable(${target} ${src})
    test_text(${src} text)
    link_test_needs(${target} "${text}")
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

# The layer check itself, on a small tree that breaks each of its rules
# once beside includes that keep to them: exactly those are refused.
if(NOT WIN32)
  add_test(NAME unit_layer_check_fixture
    COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
            -DFIXTURE=${CMAKE_SOURCE_DIR}/tests/layers -DSTAMP=${CMAKE_BINARY_DIR}/layers-fixture.checked
            -P ${CMAKE_SOURCE_DIR}/tests/layers/run_check.cmake)
  set_tests_properties(unit_layer_check_fixture PROPERTIES LABELS unit)
endif()
