# The build rule of a benchmark program (bench/).

# kelvane_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
function(kelvane_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${GMP_BENCH_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${GMP_BENCH_LIBRARY} bench_support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
