# Run by CTest before the tests (script mode): lists a GoogleTest program's
# cases and registers one test per suite, which runs the suite's cases in one
# process. A case per process started each Qt program some two thousand
# times, which under the sanitizers took longer than the cases themselves.
# A failing case is named in the suite's output, as GoogleTest reports it.
#   EXECUTABLE  the test program     WORKING_DIR  where it runs
#   CTEST_FILE  the file written     TIMEOUT      seconds for one case
#   ENVIRONMENT the tests' private environment (a list)
#   CMAKE       cmake itself, which sets the environment of the listing
#   ONLY        when set, a word: one test instead, named <program>.<word>,
#               runs the cases whose names hold it (the ThreadSanitizer run)

execute_process(
  COMMAND "${CMAKE}" -E env ${ENVIRONMENT} "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${EXECUTABLE} failed (${result}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
set(only_count 0)
foreach(line IN LISTS lines)
  # A suite's line ends with its dot ("Prefix/Suite.", perhaps with a
  # comment naming the type); its cases follow, indented.
  if(line MATCHES "^([^ #]+\\.)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    math(EXPR count_${suite} "${count_${suite}} + 1")
    if(ONLY AND "${suite}${CMAKE_MATCH_1}" MATCHES "${ONLY}")
      math(EXPR only_count "${only_count} + 1")
    endif()
  endif()
endforeach()

set(content "")
if(ONLY)
  get_filename_component(program "${EXECUTABLE}" NAME)
  set(suites "")
  if(only_count GREATER 0)
    set(name "${program}.${ONLY}")
    math(EXPR seconds "${TIMEOUT} + 15 * (${only_count} - 1)")
    string(APPEND content
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=*${ONLY}*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
      "TIMEOUT ${seconds} SKIP_RETURN_CODE 77 ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endif()
endif()
foreach(suite IN LISTS suites)
  string(REGEX REPLACE "\\.$" "" name "${suite}")
  # Enough for every case of a slow suite, and still a bound on a hang.
  math(EXPR seconds "${TIMEOUT} + 15 * (${count_${suite}} - 1)")
  string(APPEND content
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
    "TIMEOUT ${seconds} SKIP_RETURN_CODE 77 ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
