# SPDX-License-Identifier: MIT
# cmake -DIN=PAGE.6 -DOUT=PAGE.6.gz -DVERSION=1.0.0 -DDATE=YYYY-MM-DD -P man_page.cmake
# A manual page as installed: its .TH line carries the release date and "Brakemoor VERSION"
# (the source pages say only "BRAKEMOOR"), compressed with gzip -9n (the most compression,
# no name or time stamp, so the same page gives the same bytes).
file(READ "${IN}" _page)
# The .TH line: the first line, or after comment lines (.\" ...) such as a licence line.
set(_th_line "(^|\n)(\\.TH [^ \n]+ [0-9]+) \"[^\"\n]*\" \"[^\"\n]*\"")
string(REGEX MATCH "${_th_line}" _th "${_page}")
if(NOT _th)
  message(FATAL_ERROR "${IN}: no .TH NAME SECTION \"DATE\" \"SOURCE\" line")
endif()
string(REGEX REPLACE "${_th_line}" "\\1\\2 \"${DATE}\" \"Brakemoor ${VERSION}\"" _page "${_page}")
get_filename_component(_name "${OUT}" NAME_WLE)
set(_plain "${OUT}.tmp/${_name}")
file(WRITE "${_plain}" "${_page}")
execute_process(COMMAND gzip -9n -c "${_plain}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE _rc)
file(REMOVE_RECURSE "${OUT}.tmp")
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
