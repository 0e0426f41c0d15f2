# The fake RFID reader on a pseudo-terminal pair (POSIX only).
if(UNIX)
  add_library(tarvik_fake_reader STATIC
    ${CMAKE_CURRENT_LIST_DIR}/fake_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_reader.h)
  target_include_directories(tarvik_fake_reader PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(tarvik_fake_reader PUBLIC Qt6::Core Threads::Threads PRIVATE util)
  tarvik_warnings(tarvik_fake_reader)
endif()
