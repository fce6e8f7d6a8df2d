# What `cmake --install` puts where. The programs look for their plug-ins
# ("Plugins64/"), help ("help/", "reelplay-help/"), tips and each other beside
# their own file, so they live together in a program folder below the library
# folder, with a link each in the folder of commands; libfixmath.so and its
# header go where outside callers look for libraries and headers. Included
# once every target exists.
include(GNUInstallDirs)
# Installed programs and libraries are stripped, as a packaged program is:
# the build's debug information is many times the size of its code. Set
# before any rule, so that every rule of the install script strips.
install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")
set(KELVANE_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kelvane CACHE STRING
    "Folder below the prefix for the programs with their plug-ins and help")

install(TARGETS kelvane reelplay RUNTIME DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})
set_target_properties(kelvane reelplay PROPERTIES INSTALL_RPATH "$ORIGIN")
# The libraries the program shares with its plug-ins, beside it.
get_property(KELVANE_SHARED_LIBRARIES GLOBAL PROPERTY KELVANE_SHARED_LIBRARIES)
install(TARGETS ${KELVANE_SHARED_LIBRARIES} LIBRARY DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})
get_property(KELVANE_SHIPPED_PLUGINS GLOBAL PROPERTY KELVANE_SHIPPED_PLUGINS)
install(TARGETS ${KELVANE_SHIPPED_PLUGINS}
        LIBRARY DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/Plugins64)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/shell/help/ DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/help)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/player/help/
        DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/reelplay-help)
install(FILES ${PROJECT_SOURCE_DIR}/app/shell/help/style.css
        DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR}/reelplay-help)
install(FILES ${PROJECT_SOURCE_DIR}/app/tools/Kelvanetips.txt
        DESTINATION ${KELVANE_INSTALL_PROGRAM_DIR})

# The commands: relative links, so that the installed tree can be moved
# (DESTDIR staging, a scratch prefix) and each program still finds its folder
# through its link.
foreach(program kelvane reelplay)
  file(RELATIVE_PATH KELVANE_COMMAND_TARGET /${CMAKE_INSTALL_BINDIR}
       /${KELVANE_INSTALL_PROGRAM_DIR}/${program})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    message(STATUS \"Installing: \${link}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${KELVANE_COMMAND_TARGET}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endforeach()

install(TARGETS fixmath_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/fixmath/Fixmath.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The desktop: for each program its entry, its document type and its icon in
# every size drawn.
set(kelvane_sources ${PROJECT_SOURCE_DIR}/app/shell)
set(reelplay_sources ${PROJECT_SOURCE_DIR}/player)
foreach(program kelvane reelplay)
  set(folder ${${program}_sources})
  install(FILES ${folder}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${folder}/${program}-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  file(GLOB KELVANE_ICON_PNGS ${folder}/icons/${program}-*.png)
  foreach(png IN LISTS KELVANE_ICON_PNGS)
    string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${program}.png)
  endforeach()
  install(FILES ${folder}/icons/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
