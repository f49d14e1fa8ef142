# Writes the page's shell (OUT) from shell.html (TEMPLATE) with the page's
# title and icon as the window's description (FORM) names them (its caption,
# and its icon as the PNG of that name beside the page), and what a link
# preview shows: the caption as the title, a description, and the still
# PREVIEW of PREVIEW_WIDTH x
# PREVIEW_HEIGHT pixels beside the page, at an absolute address when the
# page's own is known (WEB_URL), as previews want, relative otherwise.
# PROGRAM is the page's program (PROGRAM.wasm), and START_FILES (a list)
# the files it reads at its start: the page asks for both from its first
# moment.
#   cmake -DTEMPLATE=... -DFORM=... -DOUT=... -DPROGRAM=... -DPREVIEW=... -DPREVIEW_WIDTH=...
#         -DPREVIEW_HEIGHT=... [-DSTART_FILES=a;b] [-DWEB_URL=https://...]
#         [-DWEB_TITLE=...] [-DWEB_DESCRIPTION=...] -P PageShell.cmake
foreach(input TEMPLATE FORM OUT PROGRAM PREVIEW PREVIEW_WIDTH PREVIEW_HEIGHT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "PageShell.cmake needs -D${input}=...")
  endif()
endforeach()

# The value of the window's first `name = value` line, "" without one.
function(form_property name out)
  file(STRINGS "${FORM}" line REGEX "^[ \t]*${name}[ \t]*=" ENCODING UTF-8 LIMIT_COUNT 1)
  string(REGEX REPLACE "^[ \t]*${name}[ \t]*=[ \t]*" "" value "${line}")
  string(STRIP "${value}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

form_property(Caption caption)
if(caption STREQUAL "")
  message(FATAL_ERROR "${FORM} names no Caption")
endif()
form_property(Icon icon)

# Text inside an attribute: & < > " as HTML has them.
function(html_attribute text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An address as a person types it, made one a preview can follow: spaces,
# quotes, angle brackets and every byte beyond ASCII percent-encoded.
function(percent_encode text out)
  string(HEX "${text}" hex)
  string(LENGTH "${hex}" length)
  set(encoded "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    if(byte MATCHES "^[89a-f]" OR byte MATCHES "^(20|22|3c|3e|60|7b|7d|7c|5c|5e)$")
      string(TOUPPER "${byte}" byte)
      string(APPEND encoded "%${byte}")
    else()
      math(EXPR code "0x${byte}")
      string(ASCII ${code} character)
      string(APPEND encoded "${character}")
    endif()
    math(EXPR at "${at} + 2")
  endwhile()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

set(image "${PREVIEW}")
set(page_url "")
if(DEFINED WEB_URL AND NOT WEB_URL STREQUAL "")
  string(STRIP "${WEB_URL}" address)
  if(NOT address MATCHES "^https?://[^/?#]+")
    message(FATAL_ERROR "GREETING_WEB_URL must be an http:// or https:// address, not ${WEB_URL}")
  endif()
  # The query and the fragment say nothing of where the page's files are.
  string(REGEX REPLACE "[?#].*$" "" address "${address}")
  percent_encode("${address}" address)
  # The page's folder: the address itself when it names a folder (no path,
  # a trailing slash, or a last part without a dot, as "/new-year"), else
  # the address up to its last slash; the page is the folder's greeting.
  string(REGEX MATCH "^https?://[^/]+" origin "${address}")
  string(LENGTH "${origin}" origin_length)
  string(SUBSTRING "${address}" ${origin_length} -1 path)
  if(path STREQUAL "" OR path MATCHES "/$" OR NOT path MATCHES "/[^/]*\\.[^/]*$")
    if(address MATCHES "/$")
      set(folder "${address}")
    else()
      set(folder "${address}/")
    endif()
    set(page_url "${folder}")
  else()
    string(FIND "${address}" "/" last_slash REVERSE)
    math(EXPR folder_length "${last_slash} + 1")
    string(SUBSTRING "${address}" 0 ${folder_length} folder)
    set(page_url "${address}")
  endif()
  set(image "${folder}${PREVIEW}")
endif()

html_attribute("${caption}" GREETING_CAPTION)
# No icon named, none asked for (a page's browser would ask for /favicon.ico).
if(icon STREQUAL "")
  set(GREETING_ICON_TAG "<link rel=\"icon\" href=\"data:,\">")
else()
  html_attribute("${icon}.png" icon_file)
  set(GREETING_ICON_TAG "<link rel=\"icon\" type=\"image/png\" href=\"${icon_file}\">")
endif()
html_attribute("${image}" GREETING_PREVIEW_IMAGE)
# What a preview says beneath the title, in the caption's language (the
# page's), unless the build is given its own (GREETING_WEB_TITLE is then
# the preview's title too).
if(DEFINED WEB_TITLE AND NOT WEB_TITLE STREQUAL "")
  html_attribute("${WEB_TITLE}" GREETING_PREVIEW_TITLE)
else()
  set(GREETING_PREVIEW_TITLE "${GREETING_CAPTION}")
endif()
if(DEFINED WEB_DESCRIPTION AND NOT WEB_DESCRIPTION STREQUAL "")
  html_attribute("${WEB_DESCRIPTION}" GREETING_PREVIEW_DESCRIPTION)
else()
  html_attribute("Новогодняя открытка: вращающийся куб с шестью картинками." GREETING_PREVIEW_DESCRIPTION)
endif()
set(GREETING_PREVIEW_WIDTH ${PREVIEW_WIDTH})
set(GREETING_PREVIEW_HEIGHT ${PREVIEW_HEIGHT})
if(page_url STREQUAL "")
  set(GREETING_PREVIEW_URL_TAG "")
else()
  html_attribute("${page_url}" url)
  set(GREETING_PREVIEW_URL_TAG "<meta property=\"og:url\" content=\"${url}\">\n")
endif()
# The start files as a JavaScript array of strings, safe inside <script>.
set(GREETING_START_FILES_JSON "[")
foreach(file IN LISTS START_FILES)
  string(REPLACE "\\" "\\\\" file "${file}")
  string(REPLACE "\"" "\\\"" file "${file}")
  string(REPLACE "<" "\\u003c" file "${file}")
  if(NOT GREETING_START_FILES_JSON STREQUAL "[")
    string(APPEND GREETING_START_FILES_JSON ", ")
  endif()
  string(APPEND GREETING_START_FILES_JSON "\"${file}\"")
endforeach()
string(APPEND GREETING_START_FILES_JSON "]")
set(GREETING_PROGRAM_WASM "${PROGRAM}.wasm")
set(GREETING_PROGRAM "${PROGRAM}")
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
