# Checks that dependencies between the project's targets run one way:
#   cmake -P cmake/check_layering.cmake <manifest>
#
# Every quoted #include in a target's files that names a file under the source root must name a
# file of the same target or of a target it links, directly or through others. A target may not
# link itself through others (static libraries tolerate such a cycle, so the linker never
# complains). The manifest is a CMake script setting
#   LAYERING_ROOT            the folder includes are written against ("dir/file.h")
#   LAYERING_TARGETS         the targets
#   LAYERING_<target>_SOURCES  absolute paths of the target's files
#   LAYERING_<target>_LINKS    the targets it links (others are ignored)
# The build writes one for the targets under src/ (tests/checks/CMakeLists.txt).

cmake_minimum_required(VERSION 3.25)

# The manifest is the argument after the script's name (-D options may come before -P).
set(manifest "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR at "${i} + 2")
    if(at LESS CMAKE_ARGC)
      set(manifest "${CMAKE_ARGV${at}}")
    endif()
  endif()
endforeach()
if(NOT manifest OR NOT EXISTS "${manifest}")
  message(FATAL_ERROR "usage: cmake -P check_layering.cmake <manifest> (got '${manifest}')")
endif()
include("${manifest}")
if(NOT LAYERING_ROOT OR NOT LAYERING_TARGETS)
  message(FATAL_ERROR "${manifest} sets no LAYERING_ROOT or no LAYERING_TARGETS")
endif()

# The targets reachable from `target` through its links, and for each the target it was reached
# from (to print a cycle's path).
function(layering_reachable target out_reached)
  set(reached "")
  set(queue "")
  foreach(link IN LISTS LAYERING_${target}_LINKS)
    list(APPEND queue "${target}>${link}")
  endforeach()
  while(queue)
    list(POP_FRONT queue edge)
    string(REPLACE ">" ";" edge "${edge}")
    list(GET edge 0 from)
    list(GET edge 1 to)
    if(to IN_LIST reached OR NOT to IN_LIST LAYERING_TARGETS)
      continue()
    endif()
    list(APPEND reached "${to}")
    set_property(GLOBAL PROPERTY "layering parent ${target} ${to}" "${from}")
    foreach(link IN LISTS LAYERING_${to}_LINKS)
      list(APPEND queue "${to}>${link}")
    endforeach()
  endwhile()
  set(${out_reached} "${reached}" PARENT_SCOPE)
endfunction()

set(problems "")

# Which target owns each file.
foreach(target IN LISTS LAYERING_TARGETS)
  foreach(file IN LISTS LAYERING_${target}_SOURCES)
    cmake_path(NORMAL_PATH file)
    set_property(GLOBAL APPEND PROPERTY "layering owner ${file}" "${target}")
  endforeach()
endforeach()

foreach(target IN LISTS LAYERING_TARGETS)
  layering_reachable(${target} reached)
  if(target IN_LIST reached)
    set(path "${target}")
    get_property(step GLOBAL PROPERTY "layering parent ${target} ${target}")
    while(NOT step STREQUAL target)
      list(PREPEND path "${step}")
      get_property(step GLOBAL PROPERTY "layering parent ${target} ${step}")
    endwhile()
    list(PREPEND path "${target}")
    list(JOIN path " -> " path)
    list(APPEND problems "link cycle: ${path}")
  endif()
  set(allowed "${target};${reached}")

  foreach(file IN LISTS LAYERING_${target}_SOURCES)
    if(NOT EXISTS "${file}")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH file_dir)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${LAYERING_ROOT}" OUTPUT_VARIABLE shown_file)
    file(STRINGS "${file}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS include_lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      # A quoted include looks beside the including file first, then in the include folders.
      set(included "")
      foreach(base IN ITEMS "${file_dir}" "${LAYERING_ROOT}")
        set(candidate "${base}/${name}")
        cmake_path(NORMAL_PATH candidate)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          set(included "${candidate}")
          break()
        endif()
      endforeach()
      if(NOT included)
        continue() # not one of the project's files
      endif()
      cmake_path(IS_PREFIX LAYERING_ROOT "${included}" NORMALIZE under_root)
      if(NOT under_root)
        continue()
      endif()
      get_property(owners GLOBAL PROPERTY "layering owner ${included}")
      string(STRIP "${line}" shown_line)
      if(NOT owners)
        list(APPEND problems
             "${shown_file} (${target}): ${shown_line} -- that file belongs to no target")
        continue()
      endif()
      set(permitted FALSE)
      foreach(owner IN LISTS owners)
        if(owner IN_LIST allowed)
          set(permitted TRUE)
        endif()
      endforeach()
      if(NOT permitted)
        list(JOIN owners ", " owners)
        list(APPEND problems
             "${shown_file} (${target}): ${shown_line} -- ${owners} is not linked by ${target}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "${count} layering problem(s) under ${LAYERING_ROOT}:\n  ${listed}\n"
                      "A target may include only its own files and those of the targets it links, "
                      "and no target may link itself through others.")
endif()
list(LENGTH LAYERING_TARGETS count)
message(STATUS "layering: ${count} targets, every include follows the links")
