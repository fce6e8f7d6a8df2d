# The link time every program and plug-in carries (GetModuleLinkTime).

# kelvane_link_stamp(<target>): gives a program or plug-in its link time, an
# ELF note in its image: SOURCE_DATE_EPOCH when the build sets it, else the
# time of building. Call it once the target has its sources and libraries:
# the stamp is made again whenever one of them changes, or a library they
# bring in.
function(kelvane_link_stamp target)
  set(template ${PROJECT_SOURCE_DIR}/framework/LinkStamp.cpp.in)
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteLinkStamp.cmake)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_LinkStamp.cpp)
  set(depends ${template} ${script})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    list(APPEND depends ${source})
  endforeach()
  # Every library of ours that the target links, directly or through another
  # library: a change in any of them links the target again, and so must make
  # its stamp again.
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  while(pending)
    list(POP_FRONT pending library)
    if(library MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(library ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${library} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      list(APPEND depends ${library})
    endif()
    get_target_property(next ${library} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${generated} -P ${script}
    DEPENDS ${depends}
    COMMENT "Stamping the link time of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
