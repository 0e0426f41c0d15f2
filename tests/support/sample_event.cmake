# A sample event with every status (tarvik_sample_event), for the screen tests and the
# screenshots tool.
add_library(tarvik_sample_event STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sample_event.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_event.h)
target_include_directories(tarvik_sample_event PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarvik_sample_event PUBLIC tarvik_database tarvik_start_groups tarvik_base
                                                 tarvik_config)
tarvik_warnings(tarvik_sample_event)
