# torvanel_subpastas(): adds, in name order, every folder below the current source folder that
# has its own CMakeLists.txt.
macro(torvanel_subpastas)
  file(GLOB _torvanel_sub LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _torvanel_sub)
  foreach(_torvanel_s IN LISTS _torvanel_sub)
    if(IS_DIRECTORY "${_torvanel_s}" AND EXISTS "${_torvanel_s}/CMakeLists.txt")
      add_subdirectory("${_torvanel_s}")
    endif()
  endforeach()
endmacro()
