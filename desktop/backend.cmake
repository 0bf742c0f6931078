# The backend library (Opened, the commands, the `zelvanto` scheme handler): no GUI dependency.
file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
add_library(zelvanto-desktop STATIC ${desktop_sources})
target_include_directories(zelvanto-desktop PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(zelvanto-desktop PUBLIC zelvanto-core PRIVATE zelvanto_master_key PkgConfig::SODIUM)

if(PROJECT_IS_TOP_LEVEL)
  # Start-up's test needs the program's GTK backend.
  if(ZELVANTO_CPP_ONLY)
    set(no_program_tests startup_test)
  endif()
  zelvanto_add_tests(${CMAKE_CURRENT_SOURCE_DIR}/tests
    LIBS zelvanto-desktop zelvanto-testsupport zelvanto_master_key
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/src
    EXCLUDE ${no_program_tests})
endif()
