# Run as a build step (cmake -P): fails the build when a source includes a
# layer above its own, or when portable code includes a system's headers.
# Layers, lowest first: platform, config, link, sched, app. The tools use
# the core but never the shells.

set(LAYER_ORDER platform config link sched app)

function(allowed_prefixes file out)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  if(rel MATCHES "^tools/brenko-config/")
    set(${out} platform config link sched tools/brenko-config PARENT_SCOPE)
    return()
  endif()
  if(rel MATCHES "^tools/modemsim/")
    set(${out} tools/modemsim PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" layer ${rel})
  list(FIND LAYER_ORDER ${layer} at)
  list(SUBLIST LAYER_ORDER 0 ${at} below)
  list(APPEND below ${layer})
  if(layer STREQUAL "app")
    list(APPEND below res)
  endif()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

set(failures "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
  ${SOURCE_DIR}/config/*.cpp ${SOURCE_DIR}/config/*.h
  ${SOURCE_DIR}/link/*.cpp ${SOURCE_DIR}/link/*.h
  ${SOURCE_DIR}/sched/*.cpp ${SOURCE_DIR}/sched/*.h
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h)
foreach(rel ${sources})
  set(file ${SOURCE_DIR}/${rel})
  allowed_prefixes(${file} allowed)
  file(STRINGS ${file} includes REGEX "^#include [<\"]")
  foreach(line ${includes})
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      set(ok FALSE)
      foreach(prefix ${allowed})
        string(LENGTH "${prefix}/" n)
        string(SUBSTRING "${target}" 0 ${n} head)
        if(head STREQUAL "${prefix}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        list(APPEND failures "${rel}: ${line}")
      endif()
    elseif(line MATCHES "^#include <windows\\.h>" AND NOT rel MATCHES "/win32/" AND NOT rel MATCHES "^tools/")
      list(APPEND failures "${rel}: ${line} outside a win32 folder")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
file(WRITE ${STAMP} "layers checked\n")
