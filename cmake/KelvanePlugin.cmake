# The build rule of a formula plug-in.

# kelvane_add_plugin(<Name> SOURCES <files...> [LIBS <targets...>]
#                    [OUTPUT_DIRECTORY <dir>])
# Makes the plug-in "<Name>.so" (no "lib" prefix: documents name a plug-in by
# its file name) in the plug-in folder beside the explorer, to be installed
# with it, or in OUTPUT_DIRECTORY (for plug-ins that tests load). Only the
# exports declared in engine/PluginExport.h are visible, and they must be
# defined in SOURCES: every symbol of the static LIBS (the shell, the
# arithmetic, the formula's own code) is hidden, so that those copies in each
# plug-in never bind to the explorer's or to one another's, and -Bsymbolic
# binds the plug-in's own calls to its own definitions. The framework comes
# from the explorer's shared libraries (kelvane_add_shared_library), found
# beside the plug-in folder. Double results must be bit-exact, so nothing may
# fuse or reorder floating-point operations. Each plug-in carries its link
# time (kelvane_link_stamp).
function(kelvane_add_plugin name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${KELVANE_PLUGIN_DIR})
    # A plug-in of the program's own folder ships with it (KelvaneInstall).
    set_property(GLOBAL APPEND PROPERTY KELVANE_SHIPPED_PLUGINS ${name})
  endif()
  string(TOUPPER ${name} PLUGIN_INTERNAL_NAME)
  set(PLUGIN_VERSION_TEXT
      "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, 0")
  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${name}Version.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/plugins/shell/PluginVersion.cpp.in ${version_source} @ONLY)

  add_library(${name} MODULE ${ARG_SOURCES} ${version_source})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/..")
  target_compile_options(${name} PRIVATE -ffp-contract=off -fno-fast-math)
  target_link_options(${name} PRIVATE
    -Wl,--exclude-libs,ALL -Wl,-Bsymbolic ${KELVANE_NO_UNDEFINED})
  target_link_libraries(${name} PRIVATE plugin_shell ${ARG_LIBS})
  kelvane_link_stamp(${name})
endfunction()
