# The build rule of the libraries a process holds one copy of.

# kelvane_add_shared_library(<name> <sources...>)
# Makes "libkelvane_<name>.so" beside the programs (bin/, and the program
# folder when installed). platform, framework and framework/ui keep services
# that the program installs for everything it loads (the settings store, the
# message boxes, the table of open dialogs), so the program, the player and
# every plug-in must share one copy of them: a static copy inside a plug-in
# would be a second store, a second message seam. Programs find the libraries
# through the run path "$ORIGIN", plug-ins through "$ORIGIN/.." (their folder
# "Plugins64/" sits beside the program), each library its neighbours through
# "$ORIGIN". Once loaded, a library stays for the life of the process
# (-z nodelete): a host that does not link it gets it with its first plug-in,
# and the services it keeps must not go with that plug-in's unloading.
function(kelvane_add_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME kelvane_${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    INSTALL_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE ${KELVANE_NO_UNDEFINED} -Wl,-z,nodelete)
  set_property(GLOBAL APPEND PROPERTY KELVANE_SHARED_LIBRARIES ${name})
endfunction()
