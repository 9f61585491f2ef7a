# One interface target that carries the project's warning set, so every library and test gets the same.
add_library(velkor_warnings INTERFACE)
target_compile_options(velkor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(VELKOR_WERROR)
  target_compile_options(velkor_warnings INTERFACE -Werror)
endif()

# Every library of the project links this; it sets the warnings and the include root ("engine/core/World.h").
#
# REGISTERS_TYPES: the library registers content types from static objects in their own .cpp files
# (engine/content/TypeRegistry.h). A linker takes an object file out of a static archive only when
# something names one of its symbols, and nothing names a registrar, so such a library is linked
# whole: `name` is an interface target that links the archive `name`_archive with WHOLE_ARCHIVE.
function(velkor_library name)
  cmake_parse_arguments(ARG "REGISTERS_TYPES" "" "SOURCES;DEPS" ${ARGN})
  set(archive ${name})
  if(ARG_REGISTERS_TYPES)
    set(archive ${name}_archive)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  endif()
  add_library(${archive} STATIC ${ARG_SOURCES})
  target_include_directories(${archive} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${archive} PUBLIC ${ARG_DEPS} PRIVATE velkor_warnings)
endfunction()
