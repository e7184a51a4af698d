# ferrovane_add_plugin(<target> SOURCES <files...> [LIBS <targets...>] [OUTPUT_DIRECTORY <dir>])
# Builds the plug-in library "<target>.so" (no "lib" prefix) with every symbol hidden except
# the export GetDllPluginCall; the static framework and common libraries stay local to it, so
# each library keeps its own registry. Without OUTPUT_DIRECTORY it lands in the current
# binary folder (call ferrovane_deliver to put it into the installation folder).
function(ferrovane_add_plugin target)
  cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ferrovane_framework ${P_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
  # clang links the sanitizer runtimes into programs only; a checked plug-in finds them there.
  if(NOT (FERROVANE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  if(P_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  endif()
endfunction()
