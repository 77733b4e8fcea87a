# Run as a build step (cmake -P): fails the build when a source includes a
# part it may not, or when portable code includes a system's headers.
# Layers, lowest first: platform, config, link, sched, app. The tools use
# the core but never the shells; the tests use all of it.
#
# The link takes the stations' records as they are and does no
# configuration I/O: of config/ it includes the records' layout only.

set(LINK_BELOW "platform/ config/records.h")
set(PROGRAM "platform/ config/ link/ sched/ app/ res/ tools/")

# Who includes what. A source follows the row of the longest folder its
# path begins with; it may include what that row names (a folder, or one
# file), its own folder, and a header beside it. An entry with a leading
# "-" refuses what it names; of the entries that fit an include, the
# longest decides.
set(INCLUDE_RULES
  "platform/             platform/"
  "config/               platform/ config/"
  "link/                 ${LINK_BELOW} link/"
  "link/call/            ${LINK_BELOW} link/call/"
  "link/secure/          ${LINK_BELOW} link/call/ link/secure/"
  "link/store/           ${LINK_BELOW} link/call/ link/store/"
  "link/ext/             ${LINK_BELOW} link/call/ link/secure/ link/store/ link/ext/"
  "link/basic/           ${LINK_BELOW} link/call/ link/store/ link/basic/"
  "link/line/            ${LINK_BELOW} link/call/ link/line/"
  "sched/                platform/ config/ link/ sched/"
  "app/                  platform/ config/ link/ sched/ app/ res/"
  "tools/brenko-config/  platform/ config/ link/ sched/ tools/brenko-config/"
  "tools/modemsim/       tools/modemsim/"
  # A test layer's own headers sit in its folder; the helpers serve them all.
  "tests/                ${PROGRAM} tests/support/ -tests/support/win32/"
  "tests/support/        ${PROGRAM} -tests/support/win32/"
  "tests/support/win32/  ${PROGRAM} tests/support/"
  "tests/wine/           ${PROGRAM} tests/support/")

# System headers, and where they may be included: a source may when the
# longest entry its path fits is not a refusal. "*/x/" is any folder x.
# The Linux test layers are the system's own; the Wine ones are Windows'.
set(POSIX_HEADERS "^(unistd|fcntl|termios|pthread|dirent|poll|pwd|grp|dlfcn|netdb|spawn|pty|semaphore|syslog|sched)\\.h$|^(sys|systemd|netinet|arpa)/")
set(WIN32_HEADERS "^(windows|winsock2|ws2tcpip|shlobj|shellapi|commctrl|commdlg|objbase|ole2|shlwapi|wincrypt|winioctl|mmsystem|windowsx|msi|io|direct)\\.h$")
set(SYSTEM_RULES
  "posix  POSIX_HEADERS  platform/ */posix/ tests/ -tests/wine/ -tests/support/win32/"
  "win32  WIN32_HEADERS  */win32/ tests/wine/")

# Whether `entry` fits `path`: a folder or file it begins with, or any
# folder of that name for "*/x/".
function(entry_fits entry path out)
  string(REGEX REPLACE "^-" "" name "${entry}")
  if(name MATCHES "^\\*/(.*)")
    set(folder "${CMAKE_MATCH_1}")
    string(FIND "/${path}" "/${folder}" at)
    if(at GREATER -1)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  else()
    string(LENGTH "${name}" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${name}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# TRUE when the longest of `entries` that fits `path` allows it, FALSE when
# it refuses it or none fits.
function(decide path out)
  set(best -1)
  set(verdict FALSE)
  foreach(entry ${ARGN})
    entry_fits("${entry}" "${path}" fits)
    string(LENGTH "${entry}" n)
    if(entry MATCHES "^-")
      math(EXPR n "${n} - 1")
    endif()
    if(fits AND n GREATER best)
      set(best ${n})
      if(entry MATCHES "^-")
        set(verdict FALSE)
      else()
        set(verdict TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${verdict} PARENT_SCOPE)
endfunction()

# The entries of the row `rel` follows, or "none" when no row fits it.
function(row_of rel out)
  set(best -1)
  set(found none)
  foreach(row ${INCLUDE_RULES})
    string(REGEX REPLACE " +" ";" fields "${row}")
    list(POP_FRONT fields folder)
    entry_fits("${folder}" "${rel}" fits)
    string(LENGTH "${folder}" n)
    if(fits AND n GREATER best)
      set(best ${n})
      set(found ${fields})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h
  ${SOURCE_DIR}/config/*.cpp ${SOURCE_DIR}/config/*.h
  ${SOURCE_DIR}/link/*.cpp ${SOURCE_DIR}/link/*.h
  ${SOURCE_DIR}/sched/*.cpp ${SOURCE_DIR}/sched/*.h
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h)
# The layer check's own fixture breaks the rules on purpose.
list(FILTER sources EXCLUDE REGEX "^tests/layers/")
foreach(rel ${sources})
  row_of(${rel} allowed)
  if(allowed STREQUAL "none")
    list(APPEND failures "${rel}: in no row of the layer table")
    continue()
  endif()
  get_filename_component(own ${rel} DIRECTORY)
  list(APPEND allowed "${own}/")
  file(STRINGS ${SOURCE_DIR}/${rel} includes REGEX "^#include [<\"]")
  foreach(line ${includes})
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      if(NOT target MATCHES "/")
        continue()  # beside the file
      endif()
      decide("${target}" ok ${allowed})
      if(NOT ok)
        list(APPEND failures "${rel}: ${line}")
      endif()
    elseif(line MATCHES "^#include <([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      foreach(rule ${SYSTEM_RULES})
        string(REGEX REPLACE " +" ";" fields "${rule}")
        list(POP_FRONT fields system headers)
        if(header MATCHES "${${headers}}")
          decide("${rel}" ok ${fields})
          if(NOT ok)
            list(APPEND failures "${rel}: ${line} outside a ${system} folder")
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
file(WRITE ${STAMP} "layers checked\n")
