# Writes the official game server's host into the packed copy of launcher-config.json.
# cmake -DARQUIVO=<launcher-config.json> -DHOST=<host> -P servidor_oficial.cmake
set(_padrao "https://jogo.torvanel.invalid")
file(READ "${ARQUIVO}" _texto)
string(FIND "${_texto}" "\"${_padrao}\"" _pos)
if(_pos EQUAL -1)
  message(FATAL_ERROR "${ARQUIVO}: the official server's address ${_padrao} is not there")
endif()
string(REPLACE "\"${_padrao}\"" "\"https://${HOST}\"" _texto "${_texto}")
file(WRITE "${ARQUIVO}" "${_texto}")
