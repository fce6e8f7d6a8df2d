# Run at build time by kelvane_link_stamp:
#   cmake -DTEMPLATE=<LinkStamp.cpp.in> -DOUTPUT=<file> -P WriteLinkStamp.cmake
# The stamp is SOURCE_DATE_EPOCH when the build sets it (reproducible
# builds), else the time now.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(KELVANE_LINK_STAMP $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP KELVANE_LINK_STAMP "%s" UTC)
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
