# Running the cross-built tests under wine64, with no display, in a prefix of this build's own.
#
# Wine's helper processes (services, explorer, ...) outlive the program that started them and keep
# whatever output it had: started from a test, they would hold ctest's pipes open. So the fixture
# `wine` first builds the prefix and waits for it to settle, then starts a persistent wineserver
# and the helper processes with their output closed; every test then finds them running. The
# fixture's clean-up stops them.
find_program(TORVANEL_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TORVANEL_WINESERVER NAMES wineserver)
if(NOT TORVANEL_WINE64 OR NOT TORVANEL_WINESERVER)
  message(FATAL_ERROR "wine64 and wineserver are needed to run the tests (Debian package wine64)")
endif()

set(TORVANEL_PREFIXO "${CMAKE_BINARY_DIR}/wine/prefixo")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-executar.sh.in" "${CMAKE_BINARY_DIR}/wine/executar" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-servidor.sh.in" "${CMAKE_BINARY_DIR}/wine/servidor" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine/executar")

add_test(NAME wine_iniciar COMMAND "${CMAKE_BINARY_DIR}/wine/servidor" iniciar)
set_tests_properties(wine_iniciar PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
add_test(NAME wine_parar COMMAND "${CMAKE_BINARY_DIR}/wine/servidor" parar)
set_tests_properties(wine_parar PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS windows)

# torvanel_teste_windows(<name> SOURCES ... [RC <resource script>] LIBS ...): a GoogleTest
# executable for Windows; each TEST in its sources becomes a ctest run under wine64.
function(torvanel_teste_windows nome)
  cmake_parse_arguments(A "" "TIMEOUT;RC" "SOURCES;LIBS;RC_DEPENDS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  set(_fontes ${A_SOURCES})
  if(A_RC)
    list(APPEND _fontes ${A_RC})
    set_source_files_properties(${A_RC} PROPERTIES OBJECT_DEPENDS "${A_RC_DEPENDS}")
  endif()
  add_executable(${nome} ${_fontes})
  target_compile_options(${nome} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TORVANEL_AVISOS}>)
  target_link_libraries(${nome} PRIVATE GTest::gtest GTest::gtest_main ${A_LIBS})
  set_target_properties(${nome} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
  gtest_add_tests(TARGET ${nome} SOURCES ${A_SOURCES} TEST_LIST _testes)
  set_tests_properties(${_testes} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${A_TIMEOUT} LABELS windows)
endfunction()
