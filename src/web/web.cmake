# The web edition: the program's own sources with the web layer instead of
# the Qt one, compiled with Emscripten (tools/build-web.sh).
target_compile_options(greeting_texture PUBLIC -fexceptions)

set(WEB_LAYER
  src/web/Application.cpp
  src/web/FloatingPoint.cpp
  src/web/Form.cpp
  src/web/GLSurface.cpp
  src/web/PageFiles.cpp
  src/web/Timer.cpp
  src/platform/TimerSettings.cpp
  src/platform/ApplicationForms.cpp
  src/platform/Description.cpp
  src/platform/Messages.cpp
)
set(WEB_LINK_OPTIONS
  -fexceptions
  -sLEGACY_GL_EMULATION=1
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -sMINIFY_HTML=0
  "-sEXPORTED_FUNCTIONS=_main,_free"
  "SHELL:--shell-file ${CMAKE_CURRENT_SOURCE_DIR}/src/web/shell.html"
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/src/web/WithoutGL.js"
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/res/Unit1.form@/res/Unit1.form"
)

add_library(greeting_web_window OBJECT src/Unit1.cpp ${WEB_LAYER})
target_include_directories(greeting_web_window PUBLIC src)
target_link_libraries(greeting_web_window PUBLIC greeting_texture)

# greeting.html, greeting.js, greeting.wasm; and the same with the tests'
# observer, which reads its settings from the page's query.
add_executable(greeting src/main.cpp)
add_executable(greeting-probe src/main.cpp tests/probe.cpp)
foreach(page greeting greeting-probe)
  target_link_libraries(${page} PRIVATE greeting_web_window)
  target_link_options(${page} PRIVATE ${WEB_LINK_OPTIONS})
  set_target_properties(${page} PROPERTIES SUFFIX .html LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/web/shell.html;${CMAKE_CURRENT_SOURCE_DIR}/src/web/WithoutGL.js")
endforeach()
