# The download client (included from this folder's CMakeLists.txt).

# Its trust anchors are the shell's built-in roots (src/shell/core/trust_roots.hpp).

target_sources(jogo PRIVATE
  download.cpp
  endereco.cpp
  razoes_http.cpp)
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET GLOBAL libidn2)
target_link_libraries(jogo PUBLIC PkgConfig::CURL PkgConfig::IDN2)
set_source_files_properties(download.cpp PROPERTIES
  COMPILE_DEFINITIONS "TORVANEL_HOST_DOWNLOAD=\"${TORVANEL_HOST_DOWNLOAD}\"")
