# Runs the layer check on the fixture tree (tests/layers/tree) and fails
# unless it refuses exactly the includes in tests/layers/expected.txt: each
# rule broken once there, beside includes that keep to it. The rule that
# link/ includes no configuration header but the records is on here.
# -DCHECK=cmake/check_layers.cmake -DFIXTURE=tests/layers -DSTAMP=...
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE}/tree -DSTAMP=${STAMP}
          -P ${CHECK}
  RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed the fixture")
endif()
string(REGEX MATCHALL "\n    [^\n]+" found "${out}")
list(TRANSFORM found REPLACE "^\n    " "")
file(STRINGS ${FIXTURE}/expected.txt expected)
set(missing ${expected})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra OR NOT found STREQUAL expected)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "not refused:\n  ${missing}\nrefused but not expected:\n  ${extra}\nwhole output:\n${out}")
endif()
list(LENGTH found n)
message(STATUS "the layer check refused the ${n} expected includes and nothing else")
