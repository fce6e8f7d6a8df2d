/*
 * Holds the one start-up state, built on the first call.
 */
#include "app/shell/StartupState.h"

namespace app::shell {

StartupState& Startup() {
  static StartupState state;
  return state;
}

}  // namespace app::shell
