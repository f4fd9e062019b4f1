# SPDX-License-Identifier: MIT
# The uninstall target: removes every file that the last `cmake --install` of this build
# wrote, as install_manifest.txt lists them (give the same DESTDIR as then), and then the
# package's own folders (named brakemoor) that are left empty. Folders shared with other
# software (bin, share/man/man6, ...) stay.
set(_manifest "${BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${_manifest}")
  message(FATAL_ERROR "No ${_manifest}: nothing was installed from this build")
endif()
file(STRINGS "${_manifest}" _files)
set(_dirs "")
foreach(_file IN LISTS _files)
  set(_path "$ENV{DESTDIR}${_file}")
  if(IS_SYMLINK "${_path}" OR EXISTS "${_path}")
    message(STATUS "Removing: ${_path}")
    file(REMOVE "${_path}")
    if(IS_SYMLINK "${_path}" OR EXISTS "${_path}")
      message(FATAL_ERROR "Could not remove ${_path}")
    endif()
  else()
    message(STATUS "Not there: ${_path}")
  endif()
  # Its folder when that is the package's own (share/brakemoor, libexec/brakemoor,
  # share/doc/brakemoor).
  get_filename_component(_dir "${_path}" DIRECTORY)
  get_filename_component(_dir_name "${_dir}" NAME)
  if(_dir_name STREQUAL "brakemoor")
    list(APPEND _dirs "${_dir}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _dirs)
foreach(_dir IN LISTS _dirs)
  file(GLOB _left LIST_DIRECTORIES true "${_dir}/*" "${_dir}/.*")
  if(IS_DIRECTORY "${_dir}" AND NOT _left)
    message(STATUS "Removing folder: ${_dir}")
    file(REMOVE_RECURSE "${_dir}")
  endif()
endforeach()
