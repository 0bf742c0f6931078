# The program: start-up and main on top of the shell layer (GTK backend).
add_library(zelvanto-startup STATIC ${CMAKE_CURRENT_SOURCE_DIR}/src/program/startup.cpp)
target_include_directories(zelvanto-startup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src/program)
target_link_libraries(zelvanto-startup PUBLIC zelvanto-shell zelvanto-desktop zelvanto-shell-config)

add_executable(zelvantochat ${CMAKE_CURRENT_SOURCE_DIR}/src/program/main.cpp)
target_link_libraries(zelvantochat PRIVATE zelvanto-startup zelvanto-shell-gtk)

# Test-only: the same program with WebDriver automation allowed.
add_executable(zelvantochat-automation ${CMAKE_CURRENT_SOURCE_DIR}/src/program/main.cpp)
target_link_libraries(zelvantochat-automation PRIVATE zelvanto-startup zelvanto-shell-gtk-automation)

set_target_properties(zelvantochat zelvantochat-automation PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

if(PROJECT_IS_TOP_LEVEL)
  # Start-up's failures, each in a child process of the test.
  target_link_libraries(desktop-startup_test PRIVATE zelvanto-startup zelvanto-shell-gtk)

  # The whole program in its real window: the home screen and the library on disk.
  find_program(NODE_EXECUTABLE node REQUIRED)
  add_test(NAME program-library-window
           COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_SOURCE_DIR}/tests/library.window.test.mjs)
  set_tests_properties(program-library-window PROPERTIES TIMEOUT 240 ENVIRONMENT
    "ZELVANTO_PROGRAM=$<TARGET_FILE:zelvantochat-automation>;ZELVANTO_SAMPLE_TOOL=$<TARGET_FILE:zelvanto-sample-archive>;ZELVANTO_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/library-window-test")
  # The chat screen with every kind of medium, played and shown in the real web view.
  add_test(NAME program-chat-window
           COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_SOURCE_DIR}/tests/chat.window.test.mjs)
  set_tests_properties(program-chat-window PROPERTIES TIMEOUT 240 ENVIRONMENT
    "ZELVANTO_PROGRAM=$<TARGET_FILE:zelvantochat-automation>;ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>;ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh;ZELVANTO_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/chat-window-test")
endif()
