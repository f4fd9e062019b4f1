# SPDX-License-Identifier: MIT
# Rooms and what they may include. Sources include by path from the top of the tree
# ("platform/pc.h", "shell/menu.h"), but no target has the whole tree on its include path:
# a room's target has its room's include view, a folder in the build holding only a link to
# that room (build/rooms/ROOM/ROOM -> ROOM), and sees the rooms of the targets it links.
# So the link graph is the graph of allowed arrows, and an include that reaches across it
# (pendulum into series, launcher into shell, platform into a program folder) fails to build.
# Only the executables at the top (tests, benchmarks, fuzzers) have the whole tree.

# brakemoor_room_view(ROOM OUT): OUT = the include folder that holds only ROOM.
function(brakemoor_room_view room out)
  set(_view "${CMAKE_BINARY_DIR}/rooms/${room}")
  if(NOT EXISTS "${_view}/${room}")
    file(MAKE_DIRECTORY "${_view}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${room}" "${_view}/${room}" SYMBOLIC)
  endif()
  set(${out} "${_view}" PARENT_SCOPE)
endfunction()

# brakemoor_room_includes(TARGET DIR): gives TARGET the include view of the room DIR lies in
# (the first folder of DIR below the top of the tree).
function(brakemoor_room_includes target dir)
  file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${dir}")
  string(REGEX REPLACE "/.*" "" _room "${_rel}")
  brakemoor_room_view("${_room}" _view)
  target_include_directories(${target} PUBLIC "${_view}")
endfunction()

# brakemoor_library(NAME DIR [DEPS ...]): a static library of every .cpp directly in DIR
# (folders own their sources: adding a file needs no edit here), with its room's include view.
function(brakemoor_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${_src})
  brakemoor_room_includes(${name} "${dir}")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
