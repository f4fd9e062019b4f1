# brakemoor_library(NAME DIR [DEPS ...]): a static library of every .cpp directly in DIR
# (folders own their sources: adding a file needs no edit here).
function(brakemoor_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _src)
    set(_stub "${CMAKE_BINARY_DIR}/generated/${name}_empty.cpp")
    file(WRITE "${_stub}" "// ${name} has no sources yet\n")
    set(_src "${_stub}")
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
