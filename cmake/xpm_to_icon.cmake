# Turns a 16-colour XPM (one character a pixel) into a C++ source that
# registers it as a palette icon resource.
#   cmake -DXPM=in.xpm -DOUT=out.cpp -DNAME=MAINICON -P xpm_to_icon.cmake
file(STRINGS ${XPM} lines REGEX "^\"")
list(POP_FRONT lines header)
string(REGEX MATCH "\"([0-9]+) ([0-9]+) ([0-9]+) 1" _ "${header}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
set(colours ${CMAKE_MATCH_3})
if(colours GREATER 16)
  message(FATAL_ERROR "${XPM}: ${colours} colours; a palette icon has at most 16")
endif()

set(digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
set(keys "")
set(palette "")
math(EXPR last "${colours} - 1")
foreach(index RANGE ${last})
  list(POP_FRONT lines entry)
  string(SUBSTRING "${entry}" 1 1 key)
  list(APPEND keys "${key}")
  if(entry MATCHES "c #([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])")
    string(APPEND palette "0xFF${CMAKE_MATCH_1}, ")
  else()
    string(APPEND palette "0x00000000, ")
  endif()
endforeach()

set(rows "")
foreach(row IN LISTS lines)
  string(REGEX REPLACE "^\"([^\"]*)\".*" "\\1" pixels "${row}")
  set(hex "")
  string(LENGTH "${pixels}" length)
  math(EXPR end "${length} - 1")
  foreach(i RANGE ${end})
    string(SUBSTRING "${pixels}" ${i} 1 key)
    list(FIND keys "${key}" index)
    if(index LESS 0)
      message(FATAL_ERROR "${XPM}: pixel '${key}' has no colour")
    endif()
    list(GET digits ${index} digit)
    string(APPEND hex "${digit}")
  endforeach()
  string(APPEND rows "        \"${hex}\",\n")
endforeach()

file(WRITE ${OUT} "// Generated from ${XPM}; edit that file instead.
#include \"platform/core/embedded_resources.h\"

namespace {
const platform::IconResourceRegistration kIcon(\"${NAME}\", {
    .width = ${width},
    .height = ${height},
    .palette = {${palette}},
    .rows = {
${rows}    }});
}  // namespace
")
