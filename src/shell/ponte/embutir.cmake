# cmake -DENTRADA=<file> -DSAIDA=<file.cpp> -DNOME=<function> -P embutir.cmake
# Writes a C++ source whose function shell::ponte::<NOME>() returns the file's bytes.
file(READ "${ENTRADA}" _hex HEX)
string(LENGTH "${_hex}" _n)
math(EXPR _bytes "${_n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _arr "${_hex}")
file(WRITE "${SAIDA}.tmp"
"// Generated from ${ENTRADA} at build time.\n#include <string_view>\nnamespace shell::ponte {\nnamespace { const char dados[] = {${_arr} 0}; }\nstd::string_view ${NOME}() { return std::string_view(dados, ${_bytes}); }\n}  // namespace shell::ponte\n")
file(COPY_FILE "${SAIDA}.tmp" "${SAIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SAIDA}.tmp")
