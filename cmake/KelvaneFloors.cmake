# kelvane_refuse_includes(<target> FOLDER <dir> ABOVE <room>...)
#
# The rooms of a folder stand on floors: a room may include the ones below
# it, never one above or beside it. Before <target> builds, every header and
# source directly in <dir> is read, and an include of a path under any of the
# ABOVE rooms (given from the source root, as the includes spell them), or a
# path that climbs out with "../", fails the build naming the file and line.
function(kelvane_refuse_includes target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER" "ABOVE")
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.h ${ARG_FOLDER}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_floors.stamp)
  # Lists travel to the script joined by "|", as one argument each.
  string(REPLACE ";" "|" above "${ARG_ABOVE}")
  string(REPLACE ";" "|" files "${sources}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DABOVE=${above} -DFILES=${files} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/KelvaneFloorCheck.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/KelvaneFloorCheck.cmake
    COMMENT "Checking that ${target} includes no room above or beside it"
    VERBATIM)
  add_custom_target(${target}_floors DEPENDS ${stamp})
  add_dependencies(${target} ${target}_floors)
endfunction()
