# One interface target that carries the project's warning set, so every library and test gets the same.
add_library(velkor_warnings INTERFACE)
target_compile_options(velkor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(VELKOR_WERROR)
  target_compile_options(velkor_warnings INTERFACE -Werror)
endif()

# Every library of the project links this; it sets the warnings and the include root ("engine/core/World.h").
function(velkor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE velkor_warnings)
endfunction()
