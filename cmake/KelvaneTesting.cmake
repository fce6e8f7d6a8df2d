# The build rules of tests: GoogleTest programs, libFuzzer programs and
# checks of a plug-in's exports. They use KELVANE_TEST_ENV, the private
# environment tests/CMakeLists.txt sets for every test process.

option(KELVANE_LIBFUZZER "Build libFuzzer programs for the parsers (clang only)" OFF)
# The fuzz programs alone: the test programs that run each fuzz entry point
# over its fixed corpus and, with KELVANE_LIBFUZZER, the libFuzzer programs.
add_custom_target(kelvane_fuzzers)

# The ThreadSanitizer run takes only the tests whose names hold "Concurrent",
# and its build makes only what they need: kelvane_concurrent_tests, the
# programs whose sources name such tests, with the plug-ins (tests/CMakeLists.txt
# adds those).
if(KELVANE_TSAN)
  add_custom_target(kelvane_concurrent_tests)
endif()

# kelvane_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>])
# A GoogleTest program whose suites are registered with CTest one by one
# (cmake/KelvaneSuites.cmake), each running its cases in one process; TIMEOUT
# is the time one case may take.
function(kelvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The fixed-corpus fuzz programs belong with the libFuzzer ones.
  if(kelvane_fuzz_driver IN_LIST ARG_LIBS)
    add_dependencies(kelvane_fuzzers ${name})
  endif()
  if(KELVANE_TSAN)
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(path ${source} ABSOLUTE)
      # Read again when it changes, so that a new concurrent test joins.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      file(READ ${path} text)
      if(text MATCHES "Concurrent")
        add_dependencies(kelvane_concurrent_tests ${name})
        break()
      endif()
    endforeach()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvane_test_support kelvane_suite_outcome
                                        GTest::gtest GTest::gtest_main Threads::Threads)
  target_link_options(${name} PRIVATE ${KELVANE_TEST_LINKER})
  # Tests of windows start with the Qt headers precompiled, the others with
  # GoogleTest's and the standard library's.
  if(Qt6::Test IN_LIST ARG_LIBS)
    kelvane_use_pch(${name} kelvane_pch_qt_program)
  else()
    kelvane_use_pch(${name} kelvane_pch_test_program)
  endif()
  kelvane_pch_position_independent(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # CTest lists the suites when it starts, again whenever the program is newer
  # than the list.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  # The ThreadSanitizer run takes the concurrent cases only, in one process
  # for each program.
  set(only "")
  if(KELVANE_TSAN)
    set(only Concurrent)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(executable [==[$<TARGET_FILE:${name}>]==])
if(NOT EXISTS \"\${executable}\")
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
  return()
endif()
if(NOT EXISTS [==[${ctest_file}]==] OR \"\${executable}\" IS_NEWER_THAN [==[${ctest_file}]==])
  set(EXECUTABLE \"\${executable}\")
  set(WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  set(CTEST_FILE [==[${ctest_file}]==])
  set(TIMEOUT ${ARG_TIMEOUT})
  set(ENVIRONMENT [==[${KELVANE_TEST_ENV}]==])
  set(CMAKE [==[${CMAKE_COMMAND}]==])
  set(ONLY ${only})
  include([==[${PROJECT_SOURCE_DIR}/cmake/KelvaneSuites.cmake]==])
endif()
include([==[${ctest_file}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# kelvane_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>])
# A libFuzzer program around a file that defines LLVMFuzzerTestOneInput. Only
# built with clang and -DKELVANE_LIBFUZZER=ON (scripts/test --fuzz); run by
# hand. The tests run the same entry points over a fixed corpus through
# FuzzDriver.h, in every build.
function(kelvane_add_fuzzer name)
  if(NOT KELVANE_LIBFUZZER OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # The libraries under test need the coverage instrumentation too: ours,
  # not the imported ones (Qt, zlib) nor header-only (INTERFACE) ones.
  foreach(lib IN LISTS ARG_LIBS)
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(target IN ITEMS ${lib} ${deps})
      if(TARGET ${target})
        get_target_property(type ${target} TYPE)
        get_target_property(imported ${target} IMPORTED)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
          target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
        endif()
      endif()
    endforeach()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Undefined behaviour ends the run, as it does in the sanitizer build.
  set(sanitizers -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_compile_options(${name} PRIVATE ${sanitizers})
  target_link_options(${name} PRIVATE ${sanitizers})
  add_dependencies(kelvane_fuzzers ${name})
endfunction()

# kelvane_add_export_test(<plug-in target> <exports...>): the plug-in's dynamic
# symbol table holds exactly these names.
function(kelvane_add_export_test target)
  add_test(NAME ${target}_exports
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                   "-DEXPECTED=${ARGN}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()

# kelvane_add_shared_framework_test(<plug-in target>): the plug-in defines no
# static data of the framework or the platform layer (a settings store, a
# message seam, a table of its own) and so uses the one copy the program
# loaded.
function(kelvane_add_shared_framework_test target)
  add_test(NAME ${target}_shares_the_framework
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckSharedFramework.cmake)
endfunction()

# kelvane_add_xvfb_test(<name> SCREEN <width>x<height> TIMEOUT <s> [WINDOW_MANAGER]
#                       [ENVIRONMENT <vars...>] COMMAND <command...>)
# A test that runs on a real X server (xvfb-run) with a 24-bit screen of that
# size: the tests' private environment, with Qt's xcb platform in place of the
# offscreen one. WINDOW_MANAGER runs a window manager on the server first, for
# tests that type into windows after dialogs: on a bare server the keyboard
# stays with no window once a dialog that had it closes.
function(kelvane_add_xvfb_test name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "SCREEN;TIMEOUT" "ENVIRONMENT;COMMAND" ${ARGN})
  find_program(KELVANE_XVFB_RUN xvfb-run REQUIRED)
  set(command ${ARG_COMMAND})
  if(ARG_WINDOW_MANAGER)
    find_program(KELVANE_OPENBOX openbox REQUIRED)
    find_program(KELVANE_XPROP xprop REQUIRED)
    set(command ${PROJECT_SOURCE_DIR}/cmake/RunUnderWindowManager.sh ${command})
  endif()
  # xdotool types a key as a press and a release; starved of the processor
  # on a loaded machine it can hold the key past the server's repeat delay,
  # and the server then repeats it: one press would run its command twice.
  # No test holds a key on purpose, so the server repeats none within a minute.
  # xvfb-run -a looks for a free display from its starting number without a
  # lock, so tests started at once from the same number can meet on one
  # display and one of them talks to the other's server. Each test starts its
  # search at a number of its own.
  get_property(display GLOBAL PROPERTY KELVANE_XVFB_NEXT_DISPLAY)
  if(NOT display)
    set(display 100)
  endif()
  math(EXPR next "${display} + 10")
  set_property(GLOBAL PROPERTY KELVANE_XVFB_NEXT_DISPLAY ${next})
  add_test(NAME ${name}
    COMMAND ${KELVANE_XVFB_RUN} -a -n ${display} -s "-screen 0 ${ARG_SCREEN}x24 -ardelay 60000"
            ${command})
  set(environment ${KELVANE_TEST_ENV})
  list(FILTER environment EXCLUDE REGEX "^QT_QPA_PLATFORM=")
  list(APPEND environment QT_QPA_PLATFORM=xcb ${ARG_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
