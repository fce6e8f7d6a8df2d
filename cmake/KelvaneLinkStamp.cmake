# The link time every program and plug-in carries (GetModuleLinkTime).

# kelvane_link_stamp(<target>): gives a program or plug-in its link time for
# GetModuleLinkTime: SOURCE_DATE_EPOCH when set, else the time of configuring.
function(kelvane_link_stamp target)
  string(TIMESTAMP KELVANE_LINK_STAMP "%s" UTC)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_LinkStamp.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/framework/LinkStamp.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE platform)
endfunction()
