# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a C++ source that carries files as byte arrays, so a program needs no
# folder of read-only files beside it. Run as a script:
#   cmake -DOUTPUT=out.cpp -DHEADER=ledger/embedded.h -DNAMESPACE=hb::ledger
#         -DFUNCTION=embedded_migrations -DFILES="a.sql|b.sql" -P embed_files.cmake
# The function returns the files sorted by file name.
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(body "// Generated at build time by cmake/embed_files.cmake; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes a line keeps the generated file readable in a compiler's messages.
  string(REPEAT "[0-9a-f]" 32 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REPLACE "\n" "\n    " bytes "${bytes}")
  string(APPEND body "const char file_${index}[] = {\n    ${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${name}\", std::string_view(file_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "const EmbeddedFile files[] = {\n${entries}    {{}, {}}};\n}  // namespace\n\n")
string(APPEND body "std::span<const EmbeddedFile> ${FUNCTION}() { return {files, ${index}}; }\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${body}")
