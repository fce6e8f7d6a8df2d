# Project-wide compiler settings.

find_program(KELVANE_CCACHE ccache)
if(KELVANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KELVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KELVANE_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

# gold links the large test programs about four times as fast as the default
# linker, which a cold two-core CI run spends minutes on. The deliverables,
# whose dynamic symbols and link stamps are checked, keep the default linker.
set(KELVANE_TEST_LINKER "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold KELVANE_HAVE_GOLD)
  if(KELVANE_HAVE_GOLD)
    set(KELVANE_TEST_LINKER -fuse-ld=gold)
  endif()
endif()
# Double-precision results must be bit-exact wherever they are computed:
# no fused multiply-add contraction, never fast-math.
add_compile_options(-ffp-contract=off)

if(KELVANE_SANITIZE)
  # g++ leaves float-to-integer conversions out of "undefined"; clang does not.
  # A NaN or an out-of-range double converted to int is as undefined as any.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  # The sanitizers' instrumentation makes g++'s flow analysis report false
  # maybe-uninitialized warnings inside the standard library (std::regex).
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Sanitizer reports need function names and lines, not variables and types.
# With full debug information every statically linked test program of the
# explorer weighed over 300 MB and a plug-in up to 290 MB, which a cold CI run
# spent its links and disk on; line tables alone are a small part of that.
# CI asks for the same in its plain build, where no debugger reads variables.
if(KELVANE_SANITIZE OR KELVANE_TSAN OR KELVANE_LINE_TABLES)
  add_compile_options(-g1)
endif()

if(KELVANE_TSAN)
  if(KELVANE_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer
                      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=thread)
endif()

# Forces -O2 on hot translation units (the kernels) in every build type, so
# that Debug builds and the oracle tests stay fast. Appends, so that other
# per-source options survive; source properties are seen by targets of the
# calling directory only.
function(kelvane_optimise_sources)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O2)
endfunction()

# Shared libraries and plug-ins are linked with --no-undefined, so that a
# missing symbol shows when they are linked, not when they are loaded. clang
# links its sanitizer runtimes into programs only, and the instrumented
# libraries find those symbols in the program when loaded, so its sanitizer
# and fuzzer builds link them without the check.
set(KELVANE_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (KELVANE_SANITIZE OR KELVANE_TSAN OR KELVANE_LIBFUZZER))
  set(KELVANE_NO_UNDEFINED "")
endif()
