# Checks the manual page PAGE: groff (with every warning on) and mandoc's lint
# must print nothing, and its header must carry the program's VERSION.
# Run as: cmake -DPAGE=<page> -DVERSION=<x.y> -P manual_page_check.cmake
foreach(checker "groff;-man;-Tutf8;-ww;-z" "mandoc;-Tlint")
  execute_process(COMMAND ${checker} ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    string(REPLACE ";" " " command "${checker}")
    message(FATAL_ERROR "${command} ${PAGE} (status ${status}):\n${out}${err}")
  endif()
endforeach()

file(STRINGS ${PAGE} header REGEX "^\\.TH ")
if(NOT header MATCHES "\"QUORVAN ${VERSION}\"")
  message(FATAL_ERROR "the page's header does not name version ${VERSION}: ${header}")
endif()
