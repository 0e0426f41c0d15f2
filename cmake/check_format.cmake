# Checks that every tracked .cpp/.h file is in the repo's clang-format layout:
#   cmake -DROOT=<repository> -P cmake/check_format.cmake
# The layout is clang-format 14's; without it (another version formats differently) the check is
# skipped, with a message saying so.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P check_format.cmake")
endif()

find_program(clang_format NAMES clang-format-14 clang-format)
if(NOT clang_format)
  message("clang-format not found: format check skipped (scripts/install-deps installs it)")
  return()
endif()
execute_process(COMMAND ${clang_format} --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
  string(STRIP "${version}" version)
  message("${clang_format} is not clang-format 14 (${version}): format check skipped")
  return()
endif()

# The tracked files; in a tree without git, the project's source folders.
find_program(git NAMES git)
set(listed 1)
if(git)
  execute_process(COMMAND ${git} -C ${ROOT} ls-files -- "*.cpp" "*.h"
                  RESULT_VARIABLE listed OUTPUT_VARIABLE tracked ERROR_QUIET)
endif()
set(files "")
if(listed EQUAL 0)
  string(REPLACE "\n" ";" tracked "${tracked}")
  foreach(file IN LISTS tracked)
    if(file AND EXISTS "${ROOT}/${file}")
      list(APPEND files "${file}")
    endif()
  endforeach()
else()
  foreach(dir IN ITEMS src tests bench fuzz)
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
endif()
if(NOT files)
  message(FATAL_ERROR "no .cpp or .h files found under ${ROOT}")
endif()

execute_process(COMMAND ${clang_format} --dry-run -Werror --style=file ${files}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error" places "${complaints}")
  set(offending "")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" place "${place}")
    list(APPEND offending "${place}")
  endforeach()
  list(REMOVE_DUPLICATES offending)
  list(JOIN offending "\n  " offending)
  string(SUBSTRING "${complaints}" 0 4000 first_complaints)
  message(FATAL_ERROR "Not in the clang-format layout (clang-format -i <file> mends them):\n"
                      "  ${offending}\nThe first differences:\n${first_complaints}")
endif()
list(LENGTH files count)
message(STATUS "format: ${count} files in the clang-format layout")
