/*
 * Ties loading and saving the program settings to the lifetime of the Settings object.
 */
#include "app/AppContext.h"

#include "app/MouseActionTable.h"

namespace app {

AppContext::Settings::Settings() {
  LoadProgramSettings();
}

AppContext::Settings::~Settings() {
  SaveProgramSettings();
}

AppContext::AppContext() = default;

AppContext::~AppContext() = default;

}  // namespace app
