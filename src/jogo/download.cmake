# The download client (included from this folder's CMakeLists.txt).

# It stands on the shell's libcurl layer (src/shell/core/curl.hpp), which gives it the route of a
# request (the built-in roots and the proxy rule) and the stall rule.

target_sources(jogo PRIVATE
  download.cpp
  endereco.cpp
  razoes_http.cpp)
target_link_libraries(jogo PUBLIC shell_curl PkgConfig::IDN2)
set_source_files_properties(download.cpp PROPERTIES
  COMPILE_DEFINITIONS "TORVANEL_HOST_DOWNLOAD=\"${TORVANEL_HOST_DOWNLOAD}\"")
