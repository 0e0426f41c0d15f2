# Checks that dependencies between the project's targets run one way:
#   cmake -P cmake/check_layering.cmake <manifest>
#
# Every #include in a target's files, quoted or in angle brackets, that names a file under the
# source root must name a file of the same target or of a target it links, directly or through
# others. Each link must be one the rules allow: a target may use what its rule names and, through
# those, whatever their rules name. A target may not link itself through others (static libraries
# tolerate such a cycle, so the linker never complains). The manifest is a CMake script setting
#   LAYERING_ROOT                  the folder includes are written against ("dir/file.h")
#   LAYERING_RULES                 a CMake script setting LAYERING_<target>_MAY_USE, the targets
#                                  each target may link (a target it leaves out may link none)
#   LAYERING_TARGETS               the targets
#   LAYERING_<target>_SOURCES        absolute paths of the target's files
#   LAYERING_<target>_OTHER_SOURCES  those it builds only on another system (checked all the same)
#   LAYERING_<target>_LINKS          the targets it links (others are ignored)
#   LAYERING_SOURCE_GLOBS          optional: patterns under the root (such as *.h) whose every
#                                  file must belong to a target, so none escapes the check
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
if(NOT LAYERING_RULES OR NOT EXISTS "${LAYERING_RULES}")
  message(FATAL_ERROR "${manifest} names no rules file (LAYERING_RULES '${LAYERING_RULES}')")
endif()
include("${LAYERING_RULES}")
cmake_path(GET LAYERING_RULES FILENAME rules_name)

# The targets reachable from `target` through the lists LAYERING_<target>_<kind> (LINKS or
# MAY_USE), and for each the target it was reached from (to print a cycle's path).
function(layering_reachable target kind out_reached)
  set(reached "")
  set(queue "")
  foreach(next IN LISTS LAYERING_${target}_${kind})
    list(APPEND queue "${target}>${next}")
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
    set_property(GLOBAL PROPERTY "layering ${kind} parent ${target} ${to}" "${from}")
    foreach(next IN LISTS LAYERING_${to}_${kind})
      list(APPEND queue "${to}>${next}")
    endforeach()
  endwhile()
  set(${out_reached} "${reached}" PARENT_SCOPE)
endfunction()

# The project file an include line names, or nothing. A quoted include looks beside the including
# file first, then in the include folders; one in angle brackets only in the include folders.
function(layering_included_file line file_dir out_file)
  set(${out_file} "" PARENT_SCOPE)
  if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(bases "${file_dir}" "${LAYERING_ROOT}")
  elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
    set(bases "${LAYERING_ROOT}")
  else()
    return()
  endif()
  set(name "${CMAKE_MATCH_1}")
  foreach(base IN LISTS bases)
    set(candidate "${base}/${name}")
    cmake_path(NORMAL_PATH candidate)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      cmake_path(IS_PREFIX LAYERING_ROOT "${candidate}" NORMALIZE under_root)
      if(under_root)
        set(${out_file} "${candidate}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
endfunction()

set(problems "")

# Which target owns each file.
foreach(target IN LISTS LAYERING_TARGETS)
  foreach(file IN LISTS LAYERING_${target}_SOURCES LAYERING_${target}_OTHER_SOURCES)
    cmake_path(NORMAL_PATH file)
    set_property(GLOBAL APPEND PROPERTY "layering owner ${file}" "${target}")
  endforeach()
endforeach()

foreach(target IN LISTS LAYERING_TARGETS)
  layering_reachable(${target} MAY_USE may_use)
  foreach(link IN LISTS LAYERING_${target}_LINKS)
    if(link IN_LIST LAYERING_TARGETS AND NOT link IN_LIST may_use)
      set(named "${LAYERING_${target}_MAY_USE}")
      if(NOT named)
        set(named "nothing")
      endif()
      list(JOIN named ", " named)
      string(CONCAT problem "link beyond the allowed direction: ${target} -> ${link} "
                            "(${rules_name} lets ${target} use: ${named})")
      list(APPEND problems "${problem}")
    endif()
  endforeach()

  layering_reachable(${target} LINKS reached)
  if(target IN_LIST reached)
    set(path "${target}")
    get_property(step GLOBAL PROPERTY "layering LINKS parent ${target} ${target}")
    while(NOT step STREQUAL target)
      list(PREPEND path "${step}")
      get_property(step GLOBAL PROPERTY "layering LINKS parent ${target} ${step}")
    endwhile()
    list(PREPEND path "${target}")
    list(JOIN path " -> " path)
    list(APPEND problems "link cycle: ${path}")
  endif()
  set(allowed "${target};${reached}")

  foreach(file IN LISTS LAYERING_${target}_SOURCES LAYERING_${target}_OTHER_SOURCES)
    if(NOT EXISTS "${file}")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH file_dir)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${LAYERING_ROOT}" OUTPUT_VARIABLE shown_file)
    file(STRINGS "${file}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS include_lines)
      layering_included_file("${line}" "${file_dir}" included)
      if(NOT included)
        continue() # not one of the project's files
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

# A file no target lists is compiled nowhere here, and its includes would go unread.
if(LAYERING_SOURCE_GLOBS)
  set(globs "${LAYERING_SOURCE_GLOBS}")
  list(TRANSFORM globs PREPEND "${LAYERING_ROOT}/")
  file(GLOB_RECURSE found LIST_DIRECTORIES false ${globs})
  list(SORT found)
  foreach(file IN LISTS found)
    cmake_path(NORMAL_PATH file)
    get_property(owners GLOBAL PROPERTY "layering owner ${file}")
    if(NOT owners)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${LAYERING_ROOT}" OUTPUT_VARIABLE shown_file)
      list(APPEND problems "${shown_file} belongs to no target")
    endif()
  endforeach()
endif()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "${count} layering problem(s) under ${LAYERING_ROOT}:\n  ${listed}\n"
                      "A target may include only its own files and those of the targets it links, "
                      "may link only what ${rules_name} lets it use, and no target may link itself "
                      "through others. Every source belongs to a target (one built on one system "
                      "only is added with tarvik_platform_sources).")
endif()
list(LENGTH LAYERING_TARGETS count)
message(STATUS "layering: ${count} targets, every include follows the links")
