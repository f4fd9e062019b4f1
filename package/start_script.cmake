# SPDX-License-Identifier: MIT
# cmake -DIN=brakemoor -DOUT=FILE -DSHARE_DIR=REL -DLIBEXEC_DIR=REL -P start_script.cmake
# The start script as installed: its share_dir and libexec_dir lines name the folders of the
# package files and of the launcher that the install chose (relative to the bin folder).
file(READ "${IN}" _script)
foreach(_var share_dir libexec_dir)
  string(TOUPPER "${_var}" _VAR)
  string(REGEX MATCH "\n${_var}=[^\n]*\n" _line "${_script}")
  if(NOT _line)
    message(FATAL_ERROR "${IN}: no line ${_var}=... to set")
  endif()
  string(REPLACE "${_line}" "\n${_var}=${${_VAR}}\n" _script "${_script}")
endforeach()
file(WRITE "${OUT}.tmp" "${_script}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
