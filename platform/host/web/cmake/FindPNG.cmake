# SPDX-License-Identifier: MIT
# A web build has no libpng: PNG::PNG is an empty target, so the platform library links as
# it does natively. Nothing compiled for the page includes <png.h>.
set(PNG_FOUND TRUE)
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG INTERFACE IMPORTED)
endif()
