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
