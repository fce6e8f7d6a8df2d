/*
 * Moves the two mouse-button tables between memory and the stored settings, one named integer per
 * entry. One list of names, upper limits and defaults drives loading and saving alike, so both use
 * the same names. Start-up fills the global tables and exit writes them back, each together with
 * the engine's various settings.
 */
#include "app/MouseActionTable.h"

#include "engine/VariousSettings.h"
#include "framework/SettingsKeys.h"

namespace app {

MouseActionTable LeftMouseActions = {{0, 1, 2, 4, 3, 5, 5, 5, 0, 2}};
MouseActionTable RightMouseActions = {{0, 1, 2, 4, 3, 5, 5, 5, 4, 6}};

namespace {

struct ActionValue {
  const char* name;
  int max;
  int leftDefault;
  int otherDefault;
};

// Row i names and bounds actions[i], so the rows must stay in index order: Ctrl+Shift is 2 + 1 =
// 3, the fourth row. DoubleClick defaults to 0 (zoom in by 2) on the left button and to 4 (zoom
// out by 2) otherwise.
constexpr ActionValue kActionValues[10] = {
    {"Click", kNoClickAction, 0, 0},
    {"ShiftClick", kNoClickAction, 1, 1},
    {"CtrlClick", kNoClickAction, 2, 2},
    {"CtrlShiftClick", kNoClickAction, 4, 4},
    {"AltClick", kNoClickAction, 3, 3},
    {"AltShiftClick", kNoClickAction, 5, 5},
    {"CtrlAltClick", kNoClickAction, 5, 5},
    {"CtrlShiftAltClick", kNoClickAction, 5, 5},
    {"DoubleClick", kNoDoubleClickAction, 0, 4},
    {"ShiftDoubleClick", kNoDoubleClickAction, 2, 6},
};

}  // namespace

void LoadMouseActions(const char* section, MouseActionTable* table) {
  const auto key = framework::OpenSettingsKey(section);
  // The address decides, not the contents: a copy of the left table gets the other defaults.
  const bool left = table == &LeftMouseActions;
  for (int i = 0; i < 10; ++i) {
    const ActionValue& v = kActionValues[i];
    table->actions[i] = framework::ReadSettingInt(key.get(), v.name, 0, v.max,
                                                  left ? v.leftDefault : v.otherDefault);
  }
}

void SaveMouseActions(const char* section, const MouseActionTable& table) {
  const auto key = framework::CreateSettingsKey(section);
  if (!key) return;
  for (int i = 0; i < 10; ++i) {
    framework::WriteSettingInt(key.get(), kActionValues[i].name, table.actions[i]);
  }
}

void LoadProgramSettings() {
  LoadMouseActions(kLeftButtonSection, &LeftMouseActions);
  LoadMouseActions(kRightButtonSection, &RightMouseActions);
  engine::LoadVariousSettings("VariousSettings");
}

void SaveProgramSettings() {
  SaveMouseActions(kLeftButtonSection, LeftMouseActions);
  SaveMouseActions(kRightButtonSection, RightMouseActions);
  engine::SaveVariousSettings();
}

}  // namespace app
