# Writes a header holding text files as NUL-terminated char arrays, so the
# scripts stay real .js files and still need no file at run time.
#   cmake -DOUTPUT=<header> -DNAMESPACE=<ns> -DFILES="<name>=<path>|..." -P embed_text.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(content "// Generated from the shell's script files; do not edit.\n#pragma once\n\nnamespace ${NAMESPACE} {\n")
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${entry}" ${start} -1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND content "inline constexpr char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
string(APPEND content "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
