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

# Installation: the program, its menu entry, the file type of archives and the icons.
if(PROJECT_IS_TOP_LEVEL)
  include(GNUInstallDirs)
  set(app_id com.zelvantochat.desktop)
  install(TARGETS zelvantochat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/config/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/config/${app_id}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  foreach(size_file IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
    string(REPLACE ":" ";" size_file ${size_file})
    list(GET size_file 0 size)
    list(GET size_file 1 file)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/config/icons/${file} DESTINATION ${hicolor}/${size}/apps RENAME ${app_id}.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/app/public/icon.svg DESTINATION ${hicolor}/scalable/apps RENAME ${app_id}.svg)
endif()

if(PROJECT_IS_TOP_LEVEL)
  # Start-up's failures, each in a child process of the test.
  target_link_libraries(desktop-startup_test PRIVATE zelvanto-startup zelvanto-shell-gtk)

  find_program(NODE_EXECUTABLE node REQUIRED)
  # One node test file in the real window of the automation build; its
  # screenshots go to <artifacts> in this build folder, the rest of ARGN is
  # the environment of its tools.
  function(zelvanto_window_test name script timeout artifacts)
    add_test(NAME ${name} COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_SOURCE_DIR}/tests/${script})
    list(JOIN ARGN ";" tools)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT
      "ZELVANTO_PROGRAM=$<TARGET_FILE:zelvantochat-automation>;${tools};ZELVANTO_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/${artifacts}")
  endfunction()
  # The whole program in its real window: the home screen and the library on disk.
  zelvanto_window_test(program-library-window library.window.test.mjs 240 library-window-test
    "ZELVANTO_SAMPLE_TOOL=$<TARGET_FILE:zelvanto-sample-archive>")
  # Named pipes where the library expects files hold up neither the window nor the process.
  zelvanto_window_test(program-special-files-window special-files.window.test.mjs 240 special-files-window-test
    "ZELVANTO_SAMPLE_TOOL=$<TARGET_FILE:zelvanto-sample-archive>")
  # Installing into a fresh prefix puts every file in place, and the menu entry is valid.
  add_test(NAME program-install COMMAND bash -c [=[
    set -e
    prefix=$(mktemp -d) && trap 'rm -rf "$prefix"' EXIT
    cmake --install "$1" --prefix "$prefix" >/dev/null
    id=com.zelvantochat.desktop
    for f in bin/zelvantochat share/applications/$id.desktop share/mime/packages/$id.xml              share/icons/hicolor/32x32/apps/$id.png share/icons/hicolor/128x128/apps/$id.png              share/icons/hicolor/256x256/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg; do
      [[ -s $prefix/$f ]] || { echo "missing: $f"; exit 1; }
    done
    [[ -x $prefix/bin/zelvantochat ]]
    desktop-file-validate "$prefix/share/applications/$id.desktop"
    # The file type is known by its extension and by its first bytes.
    mkdir -p "$prefix/share/mime" && update-mime-database "$prefix/share/mime"
    grep -q 'application/x-zelvanto' "$prefix/share/mime/globs2"
    grep -q '\*.zelvanto' "$prefix/share/mime/globs2"
  ]=] _ ${PROJECT_BINARY_DIR})
  set_tests_properties(program-install PROPERTIES RESOURCE_LOCK zelvanto-build-tree)
  # A new user's whole road with the demo keepsake.
  zelvanto_window_test(program-full-road full-road.window.test.mjs 300 full-road
    "ZELVANTO_DEMO=${PROJECT_BINARY_DIR}/demo/demo.zelvanto")
  # The chat screen with every kind of medium, played and shown in the real web view.
  zelvanto_window_test(program-chat-window chat.window.test.mjs 240 chat-window-test
    "ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>"
    "ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh")
  # A long chat while its days are still being laid out: the view holds, a search hit lands centred.
  zelvanto_window_test(program-long-chat-window long-chat.window.test.mjs 240 long-chat-window-test
    "ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>"
    "ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh")
  # The chat screen under a very long title, a small window and a spoofing link.
  zelvanto_window_test(program-screens-window screens.window.test.mjs 240 screens-window-test
    "ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>"
    "ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh")
  # A hostile keepsake: its scene, its links and its PDF neither reach the network nor run.
  zelvanto_window_test(program-outside-window outside.window.test.mjs 240 outside-window-test
    "ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>"
    "ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh")
  # A flood of idle connections to the media relay under the usual descriptor limit.
  zelvanto_window_test(program-relay-window relay.window.test.mjs 240 relay-window-test
    "ZELVANTO_PACK_TOOL=$<TARGET_FILE:zelvanto-pack-archive>"
    "ZELVANTO_MEDIA_SCRIPT=${PROJECT_SOURCE_DIR}/shell/tests/tools/make-media.sh")
  # A second start on one library, and the page's own process killed under the window.
  zelvanto_window_test(program-processes-window processes.window.test.mjs 240 processes-window-test
    "ZELVANTO_SAMPLE_TOOL=$<TARGET_FILE:zelvanto-sample-archive>")
endif()
