/*
 * Holds the single start-up record, created on the first call of Startup().
 */
#include "app/StartupState.h"

namespace app {

StartupState& Startup() {
  static StartupState state;
  return state;
}

}  // namespace app
