# Runs the layering check over the crafted tree in layering_tree/, once per case:
#   cmake -DCHECKER=cmake/check_layering.cmake -P check_layering_test.cmake
# Each case: its name, whether the check must pass, and a text its output must contain.

set(cases
    "good|pass|layering: 3 targets"
    "upward|fail|low/upward.h (low): #include \"high/high.h\" -- high is not linked by low"
    "unlisted|fail|low/stray.h (low): #include \"unlisted.h\" -- that file belongs to no target"
    "cycle|fail|link cycle: low -> top -> high -> low")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 expected)
  list(GET case 2 text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLAYERING_CASE=${name} -P ${CHECKER}
            ${CMAKE_CURRENT_LIST_DIR}/layering_tree/manifest.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(outcome pass)
  else()
    set(outcome fail)
  endif()
  string(FIND "${output}" "${text}" at)
  if(NOT outcome STREQUAL expected OR at EQUAL -1)
    list(APPEND failures "case '${name}': expected ${expected} with '${text}', got ${outcome}:\n${output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" listed)
  message(FATAL_ERROR "${listed}")
endif()
