# Fails unless the dynamic symbol table of LIBRARY defines exactly the names in
# EXPECTED (a list). Run as: cmake -DNM=... -DLIBRARY=... -DEXPECTED=... -P
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(defined)
foreach(line IN LISTS lines)
  # The linker's own section-end markers, which it puts into the table of a
  # library with more than a few dependencies, are nobody's export.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^(__bss_start|_edata|_end)$")
      list(APPEND defined ${name})
    endif()
  endif()
endforeach()
list(SORT defined)
list(SORT EXPECTED)
if(NOT defined STREQUAL EXPECTED)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${defined}\nexpected\n  ${EXPECTED}")
endif()
