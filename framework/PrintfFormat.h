// Lets the compiler check the arguments of the program's printf-style
// functions against their format texts.
#pragma once

#define KELVANE_PRINTF(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
