# Scripted prompts: the test side of the prompts seam (tarvik_test_prompts).
if(TARGET tarvik_gui)
  add_library(tarvik_test_prompts STATIC
    ${CMAKE_CURRENT_LIST_DIR}/prompts_script.cpp ${CMAKE_CURRENT_LIST_DIR}/prompts_script.h)
  target_include_directories(tarvik_test_prompts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tarvik_test_prompts PUBLIC tarvik_gui tarvik_config GTest::gtest)
  tarvik_warnings(tarvik_test_prompts)
endif()
