#include "app/AppContext.h"

#include "app/MouseActionTable.h"
#include "app/tools/ProgramTools.h"

namespace app {

AppContext::Settings::Settings() {
  LoadProgramSettings();
}

AppContext::Settings::~Settings() {
  SaveProgramSettings();
}

AppContext::AppContext() : tools_(std::make_unique<ProgramTools>()) {
  SetToolWindows(tools_.get());
}

AppContext::~AppContext() {
  SetToolWindows(nullptr);
}

}  // namespace app
