# SPDX-License-Identifier: MIT
# Code page 437 glyphs come from the console fonts default8x16 and default8x9 of the
# console-data package of Debian and Ubuntu (in /usr/share/consolefonts), converted at
# configure time into a C++ table: 8x8 cells from the 8x9 font (its last row dropped) and 8x14
# cells from the 8x16 font (its first and last rows dropped). Elsewhere the two files can be
# copied into any folder, named by -DBRAKEMOOR_FONT_DIR=FOLDER or the environment variable
# BRAKEMOOR_FONT_DIR. (The fonts are under the GPL, version 2, as console-data's copyright
# file says; the package's copyright file names them.)
set(_font_default "/usr/share/consolefonts")
if(DEFINED ENV{BRAKEMOOR_FONT_DIR} AND NOT "$ENV{BRAKEMOOR_FONT_DIR}" STREQUAL "")
  set(_font_default "$ENV{BRAKEMOOR_FONT_DIR}")
endif()
set(BRAKEMOOR_FONT_DIR "${_font_default}" CACHE PATH
    "Folder of the code page 437 console fonts default8x16.psf.gz and default8x9.psf.gz")
set(_font_out "${CMAKE_BINARY_DIR}/generated/cp437_glyphs.cpp")

# What the build needs, for a message that stops it.
set(_font_needs
    "The build needs the code page 437 console fonts default8x16.psf.gz and default8x9.psf.gz \
(PSF version 1, 256 glyphs in code page 437 order, 8x16 and 8x9 pixels), as Debian's and \
Ubuntu's console-data package installs them in /usr/share/consolefonts. On Debian or Ubuntu: \
apt-get install console-data. Elsewhere copy the two files into a folder and name it with \
-DBRAKEMOOR_FONT_DIR=FOLDER (or, for a new build folder, the environment variable \
BRAKEMOOR_FONT_DIR).")

function(_brakemoor_read_psf name out_var height_var)
  set(_gz "${BRAKEMOOR_FONT_DIR}/${name}.psf.gz")
  if(NOT EXISTS "${_gz}")
    message(FATAL_ERROR "No font ${_gz} (BRAKEMOOR_FONT_DIR is ${BRAKEMOOR_FONT_DIR}).\n"
                        "${_font_needs}")
  endif()
  set(_raw "${CMAKE_BINARY_DIR}/generated/${name}.psf")
  execute_process(COMMAND gzip -dc "${_gz}" OUTPUT_FILE "${_raw}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not unpack ${_gz}")
  endif()
  file(READ "${_raw}" _hex HEX)
  string(SUBSTRING "${_hex}" 0 4 _magic)
  if(NOT _magic STREQUAL "3604")
    message(FATAL_ERROR "${_gz} is not a PSF version 1 font.\n${_font_needs}")
  endif()
  string(SUBSTRING "${_hex}" 6 2 _h)
  math(EXPR _height "0x${_h}")
  math(EXPR _len "256 * ${_height} * 2")
  string(SUBSTRING "${_hex}" 8 ${_len} _glyphs)
  set(${out_var} "${_glyphs}" PARENT_SCOPE)
  set(${height_var} ${_height} PARENT_SCOPE)
endfunction()

# Emits rows [first, first+count) of every glyph as a C array body.
function(_brakemoor_emit hex height first count out_var)
  set(_body "")
  foreach(g RANGE 255)
    set(_line "")
    math(EXPR _last "${first} + ${count} - 1")
    foreach(r RANGE ${first} ${_last})
      math(EXPR _pos "(${g} * ${height} + ${r}) * 2")
      string(SUBSTRING "${hex}" ${_pos} 2 _b)
      string(APPEND _line "0x${_b},")
    endforeach()
    string(APPEND _body "${_line}\n")
  endforeach()
  set(${out_var} "${_body}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${_font_out}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated")
  _brakemoor_read_psf(default8x16 _f16 _h16)
  _brakemoor_read_psf(default8x9 _f9 _h9)
  if(NOT _h16 EQUAL 16 OR NOT _h9 EQUAL 9)
    message(FATAL_ERROR "The console fonts in ${BRAKEMOOR_FONT_DIR} are ${_h16} and ${_h9} pixels "
                        "high, not 16 and 9.\n${_font_needs}")
  endif()
  _brakemoor_emit("${_f9}" 9 0 8 _b8)
  _brakemoor_emit("${_f16}" 16 1 14 _b14)
  _brakemoor_emit("${_f16}" 16 0 16 _b16)
  file(WRITE "${_font_out}"
"// Generated at configure time from the console-data fonts; do not edit.\n#include \"platform/cp437.h\"\nnamespace pc {\nconst unsigned char kGlyphs8[256 * 8] = {\n${_b8}};\nconst unsigned char kGlyphs14[256 * 14] = {\n${_b14}};\nconst unsigned char kGlyphs16[256 * 16] = {\n${_b16}};\n}  // namespace pc\n")
endif()
set(BRAKEMOOR_GLYPH_SOURCE "${_font_out}")
