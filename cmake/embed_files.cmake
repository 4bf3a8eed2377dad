# Writes OUTPUT, a C++ header that holds each of the FILES (NAME=PATH entries
# separated by |) as a NUL-terminated array of characters named NAME.
# usage: cmake -DOUTPUT=header.h "-DFILES=kName=path|..." -P embed_files.cmake
set(text "// Generated from the files of the page at build time: do not edit.\n#pragma once\n")
string(REPLACE "|" ";" entries "${FILES}")
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} name)
  math(EXPR from "${split} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "\ninline constexpr char ${name}[] = {\n${bytes}'\\0'};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
