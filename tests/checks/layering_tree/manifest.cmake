# Crafted targets for check_layering_test.cmake: low <- high <- top, with LAYERING_CASE adding one
# fault. top reaches low only through high; top.cpp also includes a file that is not there.
set(root ${CMAKE_CURRENT_LIST_DIR})
set(LAYERING_ROOT ${root})
set(LAYERING_TARGETS low high top)
set(LAYERING_low_SOURCES ${root}/low/low.h ${root}/low/unlisted.h)
set(LAYERING_high_SOURCES ${root}/high/high.h)
set(LAYERING_high_LINKS low external_library)
set(LAYERING_top_SOURCES ${root}/top/top.cpp ${root}/top/top.h)
set(LAYERING_top_LINKS high)

if(LAYERING_CASE STREQUAL "upward")
  list(APPEND LAYERING_low_SOURCES ${root}/low/upward.h)
elseif(LAYERING_CASE STREQUAL "unlisted")
  list(REMOVE_ITEM LAYERING_low_SOURCES ${root}/low/unlisted.h)
  list(APPEND LAYERING_low_SOURCES ${root}/low/stray.h)
elseif(LAYERING_CASE STREQUAL "cycle")
  set(LAYERING_low_LINKS top)
endif()
