# Settings of a build by Debian's emscripten (emcmake cmake), for the web
# page's module: exceptions on (the engine reports failures by throwing), no
# threads, and the floating-point to_chars that its C++ library lacks forced
# into every file (web/module/charconv_compat.h).
set(QUORVAN_THREADS OFF CACHE BOOL "" FORCE)
set(QUORVAN_FRONT_ENDS OFF CACHE BOOL "" FORCE)
add_compile_options(-fexceptions -DQUORVAN_NO_THREADS
                    "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/web/module/charconv_compat.h")
add_link_options(-fexceptions)
# Include folders written in each compile command rather than a response file,
# so that clang-tidy reads them from compile_commands.json.
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)

# Boost's and nlohmann/json's headers from the host, through a folder that
# holds only them.
set(QUORVAN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${QUORVAN_HOST_HEADERS})
foreach(folder boost nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing (scripts/install-dependencies.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${QUORVAN_HOST_HEADERS}/${folder} SYMBOLIC)
endforeach()
foreach(target Boost::headers nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${QUORVAN_HOST_HEADERS}
                                             INTERFACE_INCLUDE_DIRECTORIES ${QUORVAN_HOST_HEADERS})
endforeach()
