# What `cmake --install` puts where. The programs look for their plug-ins
# ("Plugins64/"), help ("help/") and tips beside their own file, so they live
# together in a program folder below the library folder, with a link in the
# folder of commands; libfixmath.so and its header go where outside callers
# look for libraries and headers. Included once every target exists.
include(GNUInstallDirs)
# Installed programs and libraries are stripped, as a packaged program is:
# the build's debug information is many times the size of its code. Set
# before any rule, so that every rule of the install script strips.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")
set(KELVANE_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kelvane CACHE STRING
    "Folder below the prefix for the programs with their plug-ins and help")

install(TARGETS kelvane RUNTIME DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})
set_target_properties(kelvane PROPERTIES INSTALL_RPATH "$ORIGIN")
# The libraries the program shares with its plug-ins, beside it.
get_property(KELVANE_SHARED_LIBRARIES GLOBAL PROPERTY KELVANE_SHARED_LIBRARIES)
install(TARGETS ${KELVANE_SHARED_LIBRARIES} LIBRARY DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})
get_property(KELVANE_SHIPPED_PLUGINS GLOBAL PROPERTY KELVANE_SHIPPED_PLUGINS)
install(TARGETS ${KELVANE_SHIPPED_PLUGINS}
        LIBRARY DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/Plugins64)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/help/ DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/app/tools/Kelvanetips.txt
        DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})

# The command: a relative link, so that the installed tree can be moved
# (DESTDIR staging, a scratch prefix) and the program still finds its folder
# through the link.
file(RELATIVE_PATH KELVANE_COMMAND_TARGET /${CMAKE_INSTALL_BINDIR}
     /${KELVANE_INSTALL_PROGRAM_DIR}/kelvane)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvane\")
  message(STATUS \"Installing: \${link}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${KELVANE_COMMAND_TARGET}\" \"\${link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")

install(TARGETS fixmath_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/fixmath/Fixmath.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The desktop: the entry, the document type and the icon in every size drawn.
install(FILES ${PROJECT_SOURCE_DIR}/app/kelvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/kelvane-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
file(GLOB KELVANE_ICON_PNGS ${PROJECT_SOURCE_DIR}/app/icons/kelvane-*.png)
foreach(png IN LISTS KELVANE_ICON_PNGS)
  string(REGEX REPLACE ".*kelvane-([0-9]+)\\.png$" "\\1" size ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kelvane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/app/icons/kelvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
