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
#         -DPREVIEW_HEIGHT=... [-DSTART_FILES=a;b] [-DWEB_URL=https://...] -P PageShell.cmake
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

set(image "${PREVIEW}")
set(page_url "")
if(DEFINED WEB_URL AND NOT WEB_URL STREQUAL "")
  if(NOT WEB_URL MATCHES "^https?://[^/]+")
    message(FATAL_ERROR "GREETING_WEB_URL must be an http:// or https:// address, not ${WEB_URL}")
  endif()
  # The page's folder: the address up to its last slash (the host's root
  # for an address that names no path).
  if(WEB_URL MATCHES "^https?://[^/]+$")
    set(folder "${WEB_URL}/")
  else()
    string(FIND "${WEB_URL}" "/" last_slash REVERSE)
    math(EXPR folder_length "${last_slash} + 1")
    string(SUBSTRING "${WEB_URL}" 0 ${folder_length} folder)
  endif()
  set(image "${folder}${PREVIEW}")
  set(page_url "${WEB_URL}")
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
html_attribute("New Year greeting: a turning cube with six pictures." GREETING_PREVIEW_DESCRIPTION)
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
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
