# The master key that archives are wrapped under is a build setting, never part
# of the source. Without one, a random development key is made once per build tree.
set(ZELVANTO_MASTER_KEY "" CACHE STRING "Master key: exactly 64 hexadecimal digits")

set(_dev_key_file ${PROJECT_BINARY_DIR}/development-master-key.txt)
if(ZELVANTO_MASTER_KEY STREQUAL "")
  if(NOT EXISTS ${_dev_key_file})
    file(READ /dev/urandom _random LIMIT 32 HEX)
    file(WRITE ${_dev_key_file} "${_random}")
    message(STATUS "ZELVANTO_MASTER_KEY not given: generated a development key in ${_dev_key_file}")
  else()
    message(STATUS "ZELVANTO_MASTER_KEY not given: using the development key in ${_dev_key_file}")
  endif()
  file(READ ${_dev_key_file} _key)
  string(STRIP "${_key}" _key)
else()
  set(_key "${ZELVANTO_MASTER_KEY}")
endif()

string(LENGTH "${_key}" _key_length)
if(NOT _key_length EQUAL 64)
  message(FATAL_ERROR "ZELVANTO_MASTER_KEY must be exactly 64 hexadecimal digits (it has ${_key_length} characters)")
endif()
if(NOT _key MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "ZELVANTO_MASTER_KEY must hold only the hexadecimal digits 0-9, a-f, A-F")
endif()

# The key reaches the program through a generated header in the build tree only.
set(ZELVANTO_MASTER_KEY_HEX "${_key}")
set(ZELVANTO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/master_key.hpp.in ${ZELVANTO_GENERATED_DIR}/zelvanto/master_key.hpp @ONLY)
add_library(zelvanto_master_key INTERFACE)
target_include_directories(zelvanto_master_key INTERFACE ${ZELVANTO_GENERATED_DIR})
unset(_key)
