# Compiles the Windows resources with the cross resource compiler, then reads
# the compiled resources back as text and checks what the executable carries.
# Usage: cmake -DWINDRES=... -DRC=<file.rc> -DOUT=<dir> -P check_resources.cmake
get_filename_component(rc_dir ${RC} DIRECTORY)
file(MAKE_DIRECTORY ${OUT})

# The host preprocessor stands in for the cross compiler's, which the resource
# compiler would look for by default.
set(windres ${WINDRES} --preprocessor=cpp --include-dir=${rc_dir})
foreach(format coff res)
  execute_process(COMMAND ${windres} -i ${RC} -O ${format} -o ${OUT}/zelvantochat.${format}
                  WORKING_DIRECTORY ${rc_dir} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windres -O ${format} failed: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${WINDRES} -i ${OUT}/zelvantochat.res -O rc -o ${OUT}/decompiled.rc
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres could not read back the resources: ${err}")
endif()
file(READ ${OUT}/decompiled.rc text)

set(expected
  "LANGUAGE 9, 1"
  "32512 14 /\\* RT_GROUP_ICON \\*/"
  "Has 6 elements"
  "\"\\\\020\\\\020\\\\000\\\\000\", 1, 32,"
  "\"\\\\030\\\\030\\\\000\\\\000\", 1, 32,"
  "\"\\\\040\\\\040\\\\000\\\\000\", 1, 32,"
  "\"\\\\060\\\\060\\\\000\\\\000\", 1, 32,"
  "\"\\\\100\\\\100\\\\000\\\\000\", 1, 32,"
  "\"\\\\000\\\\000\\\\000\\\\000\", 1, 32,"
  "FILEVERSION 0, 1, 0, 0"
  "PRODUCTVERSION 0, 1, 0, 0"
  "FILETYPE 0x1"
  "BLOCK \"040904B0\""
  "VALUE \"CompanyName\", \"zelvantochat\""
  "VALUE \"FileDescription\", \"ZelvantoChat\""
  "VALUE \"FileVersion\", \"0.1.0\""
  "VALUE \"ProductName\", \"ZelvantoChat\""
  "VALUE \"ProductVersion\", \"0.1.0\""
  "VALUE \"Translation\", 0x409, 1200"
  "1 24 /\\* RT_MANIFEST \\*/"
  "name=\"\"Microsoft.Windows.Common-Controls\"\""
  "version=\"\"6.0.0.0\"\"")
foreach(pattern IN LISTS expected)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "compiled resources lack: ${pattern}")
  endif()
endforeach()

# Each of the six icon images is stored as PNG (its signature read as
# little-endian words).
string(REGEX MATCHALL "[0-9] 3 /\\* RT_ICON \\*/[^\n]*\nBEGIN\n  0x474e5089L" png_icons "${text}")
list(LENGTH png_icons count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "expected six PNG icon images, found ${count}")
endif()
message(STATUS "Windows resources compile and carry version, icon group 32512 and manifest")
