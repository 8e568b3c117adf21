# Installs the build BUILD_DIR into the fresh prefix PREFIX and checks that the
# program and its manual page land where a user of that prefix finds them,
# and that the installed program runs.
# Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<dir> -DPAGE=<page> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (status ${status}):\n${out}${err}")
endif()

set(program ${PREFIX}/bin/quorvan)
set(installed_page ${PREFIX}/share/man/man1/quorvan.1)
foreach(path ${program} ${installed_page})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(SHA256 ${PAGE} source_hash)
file(SHA256 ${installed_page} installed_hash)
if(NOT source_hash STREQUAL installed_hash)
  message(FATAL_ERROR "${installed_page} differs from ${PAGE}")
endif()

# With no input the program shows its banner and the first question, then
# ends with status 1 at the end of input.
execute_process(COMMAND ${program} INPUT_FILE /dev/null WORKING_DIRECTORY ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
if(NOT status EQUAL 1 OR NOT out MATCHES "QUORVAN.*Do you wish to save the results of this session\\?")
  message(FATAL_ERROR "the installed program did not run as expected (status ${status}):\n${out}")
endif()
file(REMOVE_RECURSE ${PREFIX})
