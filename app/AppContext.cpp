#include "app/AppContext.h"

#include "engine/VariousSettings.h"

namespace app {

AppContext::Settings::Settings() {
  engine::LoadVariousSettings();
}

AppContext::Settings::~Settings() {
  engine::SaveVariousSettings();
}

AppContext::AppContext() = default;

AppContext::~AppContext() = default;

}  // namespace app
