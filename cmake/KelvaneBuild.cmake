# Project-wide compiler settings.

find_program(KELVANE_CCACHE ccache)
if(KELVANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KELVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KELVANE_CCACHE})
endif()

add_compile_options(-Wall -Wextra)
# Double-precision results must be bit-exact wherever they are computed:
# no fused multiply-add contraction, never fast-math.
add_compile_options(-ffp-contract=off)

if(KELVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # The sanitizers' instrumentation makes g++'s flow analysis report false
  # maybe-uninitialized warnings inside the standard library (std::regex).
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KELVANE_TSAN)
  if(KELVANE_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=thread)
endif()

# Forces -O2 on hot translation units (the kernels) in every build type, so
# that Debug builds and the oracle tests stay fast. Appends, so that other
# per-source options survive; source properties are seen by targets of the
# calling directory only.
function(kelvane_optimise_sources)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O2)
endfunction()
