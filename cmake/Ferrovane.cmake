# The installation folder ("the program's folder"): every deliverable lands here.
set(FERROVANE_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${FERROVANE_DIST_DIR})

# Folder of files that tests read; tests skip what is absent.
set(FERROVANE_SHARED_FIXTURES ${CMAKE_SOURCE_DIR}/../shared/fixtures)

# Places a program or library of the installation folder into build/dist.
function(ferrovane_deliver target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${FERROVANE_DIST_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${FERROVANE_DIST_DIR})
endfunction()

# ferrovane_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>])
# One test executable per unit, run offscreen with its own runtime folder so tests
# never share a lock file or a tray.
function(ferrovane_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    FERROVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FERROVANE_DIST_DIR="${FERROVANE_DIST_DIR}"
    FERROVANE_SHARED_FIXTURES="${FERROVANE_SHARED_FIXTURES}"
    FERROVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(runtime_dir ${CMAKE_BINARY_DIR}/test-runtime/${T_NAME})
  file(MAKE_DIRECTORY ${runtime_dir})
  file(CHMOD ${runtime_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${runtime_dir}")
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt: each is one program.
macro(ferrovane_add_program_folders)
  file(GLOB _program_dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_dir ${_program_dirs})
    if(IS_DIRECTORY ${_dir} AND EXISTS ${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()
