# Fails when LIBRARY defines static data of the framework or the platform
# layer: variables, guards of function-local statics, Qt meta-object data.
# Type information and virtual tables (_ZTI, _ZTS, _ZTV, _ZTT, _ZTC) of
# classes whose members are all inline are emitted wherever they are used and
# hold no state, so they are allowed. Names are read mangled, which keeps
# them free of the brackets and semicolons that CMake lists treat specially.
# Run as: cmake -DNM=... -DLIBRARY=... -P
execute_process(COMMAND ${NM} --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(copies)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [bBdDgGsSuV] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "(^|[^0-9])(8platform|9framework)" AND NOT name MATCHES "^_ZT[ISVTC]")
      list(APPEND copies "${name}")
    endif()
  endif()
endforeach()
if(copies)
  list(JOIN copies "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} carries its own copy of (mangled names)\n  ${shown}")
endif()
