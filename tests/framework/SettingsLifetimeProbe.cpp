// A program whose global settings object reads its value before main and
// writes it back from its static destructor, as the program's globals do.
#include "framework/SettingsKeys.h"

using namespace framework;

namespace {

struct GlobalSettings {
  GlobalSettings() {
    const auto key = OpenSettingsKey("VariousSettings");
    runs = ReadSettingInt(key.get(), "ProbeRuns", 0, 1000, 0);
  }
  ~GlobalSettings() {
    const auto key = CreateSettingsKey("VariousSettings");
    WriteSettingInt(key.get(), "ProbeRuns", runs + 1);
  }
  int runs;
} g_settings;

}  // namespace

int main() {
  return g_settings.runs >= 0 ? 0 : 1;
}
