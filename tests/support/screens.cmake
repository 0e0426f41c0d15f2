# What a screen's tests stand on (tarvik_test_screens): an application interface over a
# temporary store, deferred calls advanced by hand, the scripted prompts, the model checks and
# the operator's actions on widgets.
if(TARGET tarvik_gui)
  add_library(tarvik_test_screens STATIC
    ${CMAKE_CURRENT_LIST_DIR}/manual_deferred_calls.cpp ${CMAKE_CURRENT_LIST_DIR}/manual_deferred_calls.h
    ${CMAKE_CURRENT_LIST_DIR}/model_check.cpp ${CMAKE_CURRENT_LIST_DIR}/model_check.h
    ${CMAKE_CURRENT_LIST_DIR}/model_checks.cpp ${CMAKE_CURRENT_LIST_DIR}/model_checks.h
    ${CMAKE_CURRENT_LIST_DIR}/screen_test_app.cpp ${CMAKE_CURRENT_LIST_DIR}/screen_test_app.h
    ${CMAKE_CURRENT_LIST_DIR}/widget_actions.h)
  target_include_directories(tarvik_test_screens PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tarvik_test_screens PUBLIC tarvik_gui tarvik_intake tarvik_test_prompts
                                                   tarvik_test_support Qt6::Test)
  tarvik_warnings(tarvik_test_screens)
endif()
