# Sources a target builds on one system only. Those of the system being built go into the target;
# the others are kept in its TARVIK_OTHER_SYSTEM_SOURCES property, so the layering check reads a
# file built only on Windows on every other system too (and the other way round).
#   tarvik_platform_sources(target WINDOWS files... POSIX files...)
function(tarvik_platform_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "WINDOWS;POSIX")
  if(WIN32)
    set(built ${arg_WINDOWS})
    set(other ${arg_POSIX})
  else()
    set(built ${arg_POSIX})
    set(other ${arg_WINDOWS})
  endif()
  target_sources(${target} PRIVATE ${built})
  list(TRANSFORM other PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(TARGET ${target} APPEND PROPERTY TARVIK_OTHER_SYSTEM_SOURCES ${other})
endfunction()
