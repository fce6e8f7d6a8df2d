// Stands in for the maker's optional library: its entry leaves a mark where
// the test asks.
#include <cstdio>
#include <cstdlib>

#ifndef WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) void dostuff() {
  if (const char* mark = std::getenv("KELVANE_HELPER_MARK")) {
    if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
}
#else
extern "C" __attribute__((visibility("default"))) void other_entry() {}
#endif
