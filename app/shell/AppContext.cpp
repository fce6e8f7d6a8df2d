/*
 * Loads the program settings before AppContext's other members exist and saves them after those
 * are gone.
 */
#include "app/shell/AppContext.h"

#include "app/MouseActionTable.h"

namespace app::shell {

AppContext::Settings::Settings() {
  LoadProgramSettings();
}

AppContext::Settings::~Settings() {
  SaveProgramSettings();
}

AppContext::AppContext() = default;

AppContext::~AppContext() = default;

}  // namespace app::shell
