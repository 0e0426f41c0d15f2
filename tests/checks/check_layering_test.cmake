# Runs the layering check over the crafted tree in layering_tree/, once per case:
#   cmake -DCHECKER=cmake/check_layering.cmake -P check_layering_test.cmake
# Each case: its name, whether the check must pass, and the texts its output must contain.

set(upward_message "high is not linked by low")
set(cases
    "good|pass|layering: 3 targets"
    "upward|fail|low/upward.h (low): #include \"high/high.h\" -- ${upward_message}"
    "angle|fail|low/angle_upward.h (low): #include <high/high.h> -- ${upward_message}"
    "unlisted|fail|low/stray.h (low): #include \"unlisted.h\" -- that file belongs to no target"
    "cycle|fail|link cycle: low -> top -> high -> low"
    "beyond|fail| 1 layering problem|link beyond the allowed direction: side -> high (rules.cmake lets side use: low)"
    "windows|fail| 1 layering problem|low/port_win.cpp (low): #include \"high/high.h\" -- ${upward_message}"
    "unbuilt|fail|low/port_win.cpp belongs to no target")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLAYERING_CASE=${name} -P ${CHECKER}
            ${CMAKE_CURRENT_LIST_DIR}/layering_tree/manifest.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(outcome pass)
  else()
    set(outcome fail)
  endif()
  set(missing "")
  foreach(text IN LISTS case)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND missing "'${text}'")
    endif()
  endforeach()
  if(NOT outcome STREQUAL expected OR missing)
    list(JOIN missing ", " missing)
    string(CONCAT failure "case '${name}': expected ${expected}, got ${outcome}; "
                          "texts not found: ${missing}\n${output}")
    list(APPEND failures "${failure}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" listed)
  message(FATAL_ERROR "${listed}")
endif()
