# The download client (included from this folder's CMakeLists.txt).

# Its trust anchors: Debian's copy of Mozilla's root set, embedded, so that the operating system's
# store is never read. The test build adds the fixtures' test root.
set(_pasta_raizes "/usr/share/ca-certificates/mozilla")
file(GLOB _raizes CONFIGURE_DEPENDS "${_pasta_raizes}/*.crt")
if(NOT _raizes)
  message(FATAL_ERROR "no roots in ${_pasta_raizes}: install the ca-certificates package")
endif()
list(SORT _raizes)
if(TORVANEL_TESTE)
  list(APPEND _raizes "${CMAKE_SOURCE_DIR}/tests/fixtures/download/raiz-teste.pem")
endif()
set(TORVANEL_RAIZES_LITERAIS "")
foreach(_f ${_raizes})
  file(READ "${_f}" _pem)
  string(APPEND TORVANEL_RAIZES_LITERAIS "    R\"pem(${_pem})pem\" \"\\n\"\n")
endforeach()
set(TORVANEL_RAIZES_ORIGEM "${_pasta_raizes}")
configure_file(raizes.cpp.in "${CMAKE_CURRENT_BINARY_DIR}/raizes.cpp" @ONLY)

target_sources(jogo PRIVATE
  download.cpp
  endereco.cpp
  razoes_http.cpp
  "${CMAKE_CURRENT_BINARY_DIR}/raizes.cpp")
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET GLOBAL libidn2)
target_link_libraries(jogo PUBLIC PkgConfig::CURL PkgConfig::IDN2)
set_source_files_properties(download.cpp PROPERTIES
  COMPILE_DEFINITIONS "TORVANEL_HOST_DOWNLOAD=\"${TORVANEL_HOST_DOWNLOAD}\"")
