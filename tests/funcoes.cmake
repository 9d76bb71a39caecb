# torvanel_teste_unit(<name> SOURCES ... LIBS ...): a GoogleTest executable, each test a ctest
# with label "unit" and a timeout.
function(torvanel_teste_unit nome)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${nome} ${A_SOURCES})
  target_link_libraries(${nome} PRIVATE GTest::gtest GTest::gtest_main ${A_LIBS})
  target_compile_definitions(${nome} PRIVATE TORVANEL_FONTE="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${nome} PROPERTIES LABELS unit TIMEOUT ${A_TIMEOUT} DISCOVERY_TIMEOUT 60)
endfunction()

# torvanel_teste(<name> LABEL <label> TIMEOUT <s> SOURCES ... LIBS ...): same, for integration and e2e suites.
function(torvanel_teste nome)
  cmake_parse_arguments(A "" "TIMEOUT;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${nome} ${A_SOURCES})
  target_link_libraries(${nome} PRIVATE GTest::gtest GTest::gtest_main ${A_LIBS})
  target_compile_definitions(${nome} PRIVATE TORVANEL_FONTE="${CMAKE_SOURCE_DIR}"
                             TORVANEL_BINARIOS="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${nome} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} DISCOVERY_TIMEOUT 60)
endfunction()

# torvanel_teste_py(<name> LABEL <label> TIMEOUT <s> SCRIPT <file.py> [CLASSES <class>...] [LOCKS <lock>...]):
# Python unittest suites (the end-to-end harness in tests/e2e/lib); one ctest per class
# (<name>.<class>), or without CLASSES one ctest <name> for the whole module, run with TORVANEL_FONTE
# and TORVANEL_BINARIOS set. LOCKS become ctest RESOURCE_LOCKs (e.g. "gerente_janelas" for tests that
# start openbox on the shared display).
function(torvanel_teste_py nome)
  cmake_parse_arguments(A "" "TIMEOUT;LABEL;SCRIPT" "CLASSES;LOCKS" ${ARGN})
  get_filename_component(_pasta "${A_SCRIPT}" DIRECTORY)
  get_filename_component(_modulo "${A_SCRIPT}" NAME_WE)
  # End-to-end suites share one X server: they take turns on it ("tela"), so that no window of one
  # moves or covers another's.
  set(_locks ${A_LOCKS})
  if(A_LABEL STREQUAL "e2e")
    list(APPEND _locks tela)
  endif()
  if(A_CLASSES)
    set(_alvos)
    foreach(_c ${A_CLASSES})
      list(APPEND _alvos "${nome}.${_c}|${_modulo}.${_c}")
    endforeach()
  else()
    set(_alvos "${nome}|${_modulo}")
  endif()
  foreach(_a ${_alvos})
    string(REPLACE "|" ";" _par "${_a}")
    list(GET _par 0 _teste)
    list(GET _par 1 _o_que)
    add_test(NAME ${_teste}
             COMMAND python3 -m unittest -v ${_o_que}
             WORKING_DIRECTORY ${_pasta})
    set_tests_properties(${_teste} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "TORVANEL_FONTE=${CMAKE_SOURCE_DIR};TORVANEL_BINARIOS=${CMAKE_BINARY_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e/lib;PYTHONDONTWRITEBYTECODE=1")
    if(_locks)
      set_tests_properties(${_teste} PROPERTIES RESOURCE_LOCK "${_locks}")
    endif()
  endforeach()
endfunction()
